// The file store's calls on Windows: the C runtime's file descriptors, and the Windows API for
// the rename over an existing file. Names are used as given, in the system's ANSI code page.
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

int CreateExclusive(const std::string& name, int& fd) {
    fd = ::_open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    return fd < 0 ? errno : 0;
}

bool IsRegularFile(int fd) {
    struct _stat64 st;
    return ::_fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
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

int RenameOver(const std::string& from, const std::string& to) {
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
}

// MOVEFILE_WRITE_THROUGH has already waited for the rename to reach the disk.
void SyncDirectoryOf(const std::string&) {}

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

}  // namespace platform::os
