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
// that name (never waited on), one without read permission, or a loop of symbolic links.
std::optional<std::string> LoadFile(const std::string& fileName);

// Replaces the file's bytes with content, which has reached the disk when this returns. Raises
// EFCreateError when it cannot; the file is then as it was before.
//
// The content goes to a new file in the same directory, which is flushed to the disk and only
// then renamed over the old one; the directory is flushed after the rename, so that the rename
// too has reached the disk. The file is thus never half-written, and after a crash it holds the
// old bytes or the new ones. The old file's permissions are kept (and its owner, where the
// writer may give files away). A symbolic link is followed and the file it names is replaced
// (created, if missing); the link stays. A file that is not writable is not replaced, nor is
// anything that is not a regular file. When the directory refuses a new file but the old file
// is writable, the file is rewritten in place instead and flushed; should that fail, the old
// bytes are written back. On Windows the name is used as given, the new file gets the usual
// attributes, and the rename waits for the disk itself.
//
// The new file is named "<file>.<process number>-<n>.tmp". A writer killed before its rename
// leaves it behind; every rewrite first removes those beside its file whose process no longer
// runs and which no process holds open as a writer does (so that a writer elsewhere, whose
// number means nothing here, keeps its own). Nothing else is removed.
void StoreFile(const std::string& fileName, std::string_view content);

// The steps of a rewrite at which a test can make it fail.
enum class FileStoreStep {
    CreateTemp,   // Creating the new file beside the old one.
    OpenInPlace,  // Opening the old file to rewrite it in place (see StoreFile).
    Write,        // Each call that writes bytes (at most 64 KiB each).
    Flush,        // Making the bytes reach the disk.
    Replace,      // Putting the new file in the place of the old one.
};

// Called before every step of every rewrite. Returning 0 lets the step run; returning an error
// number (such as ENOSPC) makes the step fail as if the system had returned that error, and the
// rewrite then handles it as it would a real failure (EACCES or EPERM at CreateTemp leads to the
// in-place rewrite, anything else to EFCreateError). For tests only; the program never sets it.
using FileStoreFaultHook = std::function<int(FileStoreStep)>;

// Installs hook for all later rewrites; an empty function removes it.
void SetFileStoreFaultHook(FileStoreFaultHook hook);

}  // namespace platform
