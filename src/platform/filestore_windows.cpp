// The file store's calls on Windows: the C runtime's file descriptors, and the Windows API for
// what it lacks (the rename over an existing file, processes, directory listings). Names are
// used as given, in the system's ANSI code page.
#include "platform/filestore_system.h"

#include <algorithm>
#include <cerrno>

#ifndef NOMINMAX  // the mingw-w64 C++ library defines it already
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

namespace platform::os {

int OpenForReading(const std::string& name, int& fd) {
    fd = ::_open(name.c_str(), _O_RDONLY | _O_BINARY);
    return fd < 0 ? errno : 0;
}

int OpenForUpdate(const std::string& name, int& fd) {
    fd = ::_open(name.c_str(), _O_RDWR | _O_BINARY);
    return fd < 0 ? errno : 0;
}

// The C runtime opens files without FILE_SHARE_DELETE, so nobody removes the new file while it
// is open.
int CreateExclusive(const std::string& name, int& fd) {
    fd = ::_open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    return fd < 0 ? errno : 0;
}

int NotRegularFile(int fd) {
    struct _stat64 st;
    if (::_fstat64(fd, &st) != 0) return errno;
    if ((st.st_mode & _S_IFMT) == _S_IFREG) return 0;
    return (st.st_mode & _S_IFMT) == _S_IFDIR ? EISDIR : EINVAL;
}

int ReadSome(int fd, char* buffer, std::size_t size, std::size_t& got) {
    const int n = ::_read(fd, buffer, static_cast<unsigned>(std::min(size, kMaxChunk)));
    if (n < 0) return errno;
    got = static_cast<std::size_t>(n);
    return 0;
}

int WriteSome(int fd, const char* data, std::size_t size, std::size_t& written) {
    const int n = ::_write(fd, data, static_cast<unsigned>(size));
    if (n < 0) return errno;
    written = static_cast<std::size_t>(n);
    return 0;
}

int SeekToStart(int fd) { return ::_lseeki64(fd, 0, SEEK_SET) < 0 ? errno : 0; }
int Truncate(int fd, std::size_t size) { return ::_chsize_s(fd, static_cast<__int64>(size)); }
int SyncFile(int fd) { return ::_commit(fd) != 0 ? errno : 0; }
int CloseFile(int fd) { return ::_close(fd) != 0 ? errno : 0; }
void RemoveFile(const std::string& name) { ::_unlink(name.c_str()); }
unsigned ProcessId() { return static_cast<unsigned>(::_getpid()); }

// A file open without FILE_SHARE_DELETE cannot be renamed, so it is closed first; its writer's
// process number guards it for the moment in between.
int CloseAndRename(int fd, const std::string& from, const std::string& to) {
    if (const int err = CloseFile(fd)) return err;
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
}

// MOVEFILE_WRITE_THROUGH has already waited for the rename to reach the disk.
void SyncDirectoryOf(const std::string&) {}

std::string DirectoryOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\:");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// Links are rare on Windows and MoveFileEx replaces the link itself; the name is used as given.
std::optional<std::string> ResolveLinks(std::string path) { return path; }

int StatTarget(const std::string& name, TargetState& state) {
    struct _stat64 st;
    if (::_stat64(name.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    state.exists = true;
    state.regular = (st.st_mode & _S_IFMT) == _S_IFREG;
    state.writable = ::_access(name.c_str(), 2) == 0;
    return 0;
}

// The new file gets the default attributes of its directory.
int CopyOwnerAndMode(int, const TargetState&) { return 0; }

std::vector<std::string> NamesIn(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((directory + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.emplace_back(found.cFileName);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return names;
}

bool ProcessRuns(unsigned pid) {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    ::CloseHandle(process);
    return !ended;
}

void RemoveIfStale(const std::string& path) {
    // A file still open by its writer cannot be removed (see CreateExclusive).
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotAFile) == 0)
        ::DeleteFileA(path.c_str());
}

}  // namespace platform::os
