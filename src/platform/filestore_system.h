// The system's file calls beneath the file store, one source file per system (CMake picks
// filestore_posix.cpp or filestore_windows.cpp). Each call returns 0 or an error number and
// leaves the deciding to filestore.cpp, which alone throws. Nothing else of the program
// includes this; the file store's test does.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform::os {

// The most that one call reads or writes.
inline constexpr std::size_t kMaxChunk = 64 * 1024;

// What a rewrite must know about the file it replaces.
struct TargetState {
    bool exists = false;
    bool regular = false;
    bool writable = false;
    unsigned mode = 0;
    unsigned owner = 0;
    unsigned group = 0;
};

// Never waits: a FIFO or a device of that name opens without waiting for a writer.
int OpenForReading(const std::string& name, int& fd);
int OpenForUpdate(const std::string& name, int& fd);
// A new file that did not exist before (EEXIST if one does), for writing only. It is not taken
// for a stale one (see RemoveIfStale) while this process has it open.
int CreateExclusive(const std::string& name, int& fd);
// 0 for a regular file; else why it is none (EISDIR for a directory, EINVAL for anything else).
int NotRegularFile(int fd);
// At most size bytes; got is 0 at the end of the file.
int ReadSome(int fd, char* buffer, std::size_t size, std::size_t& got);
int WriteSome(int fd, const char* data, std::size_t size, std::size_t& written);
int SeekToStart(int fd);
int Truncate(int fd, std::size_t size);
// The file's bytes reach the disk.
int SyncFile(int fd);
int CloseFile(int fd);
void RemoveFile(const std::string& name);
unsigned ProcessId();

// Closes the new file (open as CreateExclusive made it) and renames it over the old one, in the
// order the system allows, so that it stays guarded until it has its new name. On failure the
// new file is still there, closed.
int CloseAndRename(int fd, const std::string& from, const std::string& to);
// Makes a rename in the file's directory reach the disk, where the system does not do so itself.
void SyncDirectoryOf(const std::string& path);

// The directory part of a path, with its separator ("" for a bare name).
std::string DirectoryOf(const std::string& path);
// The file a chain of symbolic links ends at, existing or not; nothing for a loop.
std::optional<std::string> ResolveLinks(std::string path);
// A missing file is no error: state.exists stays false.
int StatTarget(const std::string& name, TargetState& state);
// Gives the new file the old one's permissions (and owner, where the writer may).
int CopyOwnerAndMode(int fd, const TargetState& old);

// The names in a directory ("" is the working directory); none where it cannot be read.
std::vector<std::string> NamesIn(const std::string& directory);
// Whether a process of that number may still run: false only when the system says that there
// is none.
bool ProcessRuns(unsigned pid);
// Removes a regular file that no process holds open as CreateExclusive made it; leaves anything
// else alone.
void RemoveIfStale(const std::string& path);

}  // namespace platform::os
