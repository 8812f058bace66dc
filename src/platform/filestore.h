// Whole files in and out: a load that never waits on something that is not a regular file, and
// a rewrite that leaves the old bytes or the new ones, never a mix.
//
// Standard library and the system's file calls only: part of the core that builds without Qt.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The bytes of the file, or nothing when there is no such file (or a symbolic link to nothing).
// Raises EFOpenError for one that exists but cannot be read: a directory, a FIFO or a device of
// that name (never waited on), or one without read permission.
std::optional<std::string> LoadFile(const std::string& fileName);

// Replaces the file's bytes with content, which has reached the disk when this returns. Raises
// EFCreateError when it cannot; the file is then as it was before. How: see TIniFile's
// WriteInteger, the one user.
void StoreFile(const std::string& fileName, std::string_view content);

// The steps of a rewrite at which a test can make it fail.
enum class IniWriteStep {
    CreateTemp,   // Creating the new file beside the old one.
    OpenInPlace,  // Opening the old file to rewrite it in place (see TIniFile::WriteInteger).
    Write,        // Each call that writes bytes (at most 64 KiB each).
    Flush,        // Making the bytes reach the disk.
    Replace,      // Putting the new file in the place of the old one.
};

// Called before every step of every rewrite. Returning 0 lets the step run; returning an error
// number (such as ENOSPC) makes the step fail as if the system had returned that error, and the
// rewrite then handles it as it would a real failure (EACCES or EPERM at CreateTemp leads to the
// in-place rewrite, anything else to EFCreateError). For tests only; the program never sets it.
using IniWriteFaultHook = std::function<int(IniWriteStep)>;

// Installs hook for all later rewrites; an empty function removes it.
void SetIniWriteFaultHook(IniWriteFaultHook hook);

}  // namespace platform
