#include "platform/filestore.h"

#include "platform/sysutils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX  // the mingw-w64 C++ library defines it already
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

// The small calls below return 0 or an error number and leave the deciding to LoadFile and
// StoreFile; only those two throw.

namespace {

constexpr std::size_t kMaxChunk = 64 * 1024;

FileStoreFaultHook& FaultHook() {
    static FileStoreFaultHook hook;
    return hook;
}

int InjectedError(FileStoreStep step) {
    const FileStoreFaultHook& hook = FaultHook();
    return hook ? hook(step) : 0;
}

// What a rewrite must know about the file it replaces.
struct TargetState {
    bool exists = false;
    bool regular = false;
    bool writable = false;
    unsigned mode = 0;
    unsigned owner = 0;
    unsigned group = 0;
};

#ifdef _WIN32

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

#else

int OpenForReading(const std::string& name, int& fd) {
    // Non-blocking, so that a FIFO of that name cannot make the program wait for a writer.
    fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

int OpenForUpdate(const std::string& name, int& fd) {
    fd = ::open(name.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

int CreateExclusive(const std::string& name, int& fd) {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    return fd < 0 ? errno : 0;
}

bool IsRegularFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

int ReadSome(int fd, char* buffer, std::size_t size, std::size_t& got) {
    const ssize_t n = ::read(fd, buffer, std::min(size, kMaxChunk));
    if (n < 0) return errno;
    got = static_cast<std::size_t>(n);
    return 0;
}

int WriteSome(int fd, const char* data, std::size_t size, std::size_t& written) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) return errno;
    written = static_cast<std::size_t>(n);
    return 0;
}

int SeekToStart(int fd) { return ::lseek(fd, 0, SEEK_SET) < 0 ? errno : 0; }
int Truncate(int fd, std::size_t size) {
    return ::ftruncate(fd, static_cast<off_t>(size)) != 0 ? errno : 0;
}
int SyncFile(int fd) { return ::fsync(fd) != 0 ? errno : 0; }
int CloseFile(int fd) { return ::close(fd) != 0 ? errno : 0; }
void RemoveFile(const std::string& name) { ::unlink(name.c_str()); }
unsigned ProcessId() { return static_cast<unsigned>(::getpid()); }

int RenameOver(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The rename itself reaches the disk only with its directory.
void SyncDirectoryOf(const std::string& path) {
    const std::string dir = DirectoryOf(path);
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::optional<std::string> ReadLink(const std::string& path, std::size_t sizeHint) {
    std::string target(std::max<std::size_t>(sizeHint + 1, 256), '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// The file a chain of symbolic links ends at, existing or not; nothing for a loop.
std::optional<std::string> ResolveLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        const auto target = ReadLink(path, static_cast<std::size_t>(st.st_size));
        if (!target || target->empty()) return path;  // The steps that follow report it.
        path = target->front() == '/' ? *target : DirectoryOf(path) + *target;
    }
    return std::nullopt;
}

int StatTarget(const std::string& name, TargetState& state) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    state.exists = true;
    state.regular = S_ISREG(st.st_mode);
    state.writable = ::access(name.c_str(), W_OK) == 0;
    state.mode = st.st_mode & 07777;
    state.owner = st.st_uid;
    state.group = st.st_gid;
    return 0;
}

int CopyOwnerAndMode(int fd, const TargetState& old) {
    // Only root may give the file to another owner; otherwise the writer owns the new file.
    if (::fchown(fd, old.owner, old.group) != 0) {
    }
    return ::fchmod(fd, old.mode) != 0 ? errno : 0;
}

#endif

int ReadAll(int fd, std::string& bytes) {
    bytes.assign(kMaxChunk, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        std::size_t got = 0;
        const int err = ReadSome(fd, bytes.data() + used, bytes.size() - used, got);
        if (err == EINTR) continue;
        if (err) return err;
        if (got == 0) break;
        used += got;
    }
    bytes.resize(used);
    return 0;
}

int WriteAll(int fd, std::string_view data, bool injectFaults) {
    while (!data.empty()) {
        if (injectFaults)
            if (const int err = InjectedError(FileStoreStep::Write)) return err;
        std::size_t written = 0;
        const int err = WriteSome(fd, data.data(), std::min(data.size(), kMaxChunk), written);
        if (err == EINTR) continue;
        if (err) return err;
        if (written == 0) return EIO;
        data.remove_prefix(written);
    }
    return 0;
}

int Flush(int fd, bool injectFaults) {
    if (injectFaults)
        if (const int err = InjectedError(FileStoreStep::Flush)) return err;
    return SyncFile(fd);
}

int CreateTempBeside(const std::string& target, std::string& temp, int& fd) {
    if (const int err = InjectedError(FileStoreStep::CreateTemp)) return err;
    static unsigned counter = 0;
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        temp = target + "." + std::to_string(ProcessId()) + "-" + std::to_string(++counter);
        temp += ".tmp";
        err = CreateExclusive(temp, fd);
    }
    return err;
}

// Fills the new file, makes it reach the disk and renames it over the old one; on failure the
// new file is removed and the old one was never touched.
int FillAndReplace(int fd, const std::string& temp, const std::string& target,
                   std::string_view content, const TargetState& old) {
    int err = old.exists ? CopyOwnerAndMode(fd, old) : 0;
    if (!err) err = WriteAll(fd, content, true);
    if (!err) err = Flush(fd, true);
    const int closeErr = CloseFile(fd);
    if (!err) err = closeErr;
    if (!err) err = InjectedError(FileStoreStep::Replace);
    if (!err) err = RenameOver(temp, target);
    if (err)
        RemoveFile(temp);
    else
        SyncDirectoryOf(target);
    return err;
}

int Overwrite(int fd, std::string_view content, bool injectFaults) {
    int err = SeekToStart(fd);
    if (!err) err = WriteAll(fd, content, injectFaults);
    if (!err) err = Truncate(fd, content.size());
    if (!err) err = Flush(fd, injectFaults);
    return err;
}

// For a writable file in a directory that refuses new files. Not atomic, so the old bytes are
// read first and written back should the rewrite fail half-way.
int RewriteInPlace(const std::string& target, std::string_view content) {
    if (const int err = InjectedError(FileStoreStep::OpenInPlace)) return err;
    int fd = -1;
    if (const int err = OpenForUpdate(target, fd)) return err;
    std::string old;
    int err = IsRegularFile(fd) ? ReadAll(fd, old) : EINVAL;
    if (!err) {
        err = Overwrite(fd, content, true);
        if (err) Overwrite(fd, old, false);
    }
    const int closeErr = CloseFile(fd);
    return err ? err : closeErr;
}

}  // namespace

std::optional<std::string> LoadFile(const std::string& fileName) {
    int fd = -1;
    const int openErr = OpenForReading(fileName, fd);
    if (openErr == ENOENT) return std::nullopt;
    if (openErr) throw EFOpenError(fileName);
    std::string bytes;
    const int readErr = IsRegularFile(fd) ? ReadAll(fd, bytes) : EINVAL;
    CloseFile(fd);
    if (readErr) throw EFOpenError(fileName);
    return bytes;
}

void StoreFile(const std::string& fileName, std::string_view content) {
    const std::optional<std::string> target = ResolveLinks(fileName);
    if (!target) throw EFCreateError(fileName);
    TargetState old;
    int err = StatTarget(*target, old);
    // A file made read-only is left so, and only a regular file is replaced.
    if (!err && old.exists && (!old.regular || !old.writable)) err = EACCES;
    if (!err) {
        std::string temp;
        int fd = -1;
        err = CreateTempBeside(*target, temp, fd);
        if ((err == EACCES || err == EPERM) && old.exists)
            err = RewriteInPlace(*target, content);
        else if (!err)
            err = FillAndReplace(fd, temp, *target, content, old);
    }
    if (err) throw EFCreateError(fileName);
}

void SetFileStoreFaultHook(FileStoreFaultHook hook) { FaultHook() = std::move(hook); }

}  // namespace platform
