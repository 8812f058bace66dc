// The file store's calls on POSIX systems.
#include "platform/filestore_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

namespace {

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

}  // namespace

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
    if (fd < 0) return errno;
    // Held until the rename, and let go by the system however the process ends. Where the file
    // system has no locks, the writer's process number still guards the file.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return 0;
}

int NotRegularFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    if (S_ISREG(st.st_mode)) return 0;
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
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

int CloseAndRename(int fd, const std::string& from, const std::string& to) {
    // Renamed while still open, so that its lock guards it to the end. Its bytes have reached
    // the disk, so the close has nothing left to report.
    const int err = ::rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
    ::close(fd);
    return err;
}

// The rename itself reaches the disk only with its directory.
void SyncDirectoryOf(const std::string& path) {
    const std::string dir = DirectoryOf(path);
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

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
    // Only root may give the file to another owner; otherwise the writer owns the new file, and
    // the refusal is no error.
    [[maybe_unused]] const int chowned = ::fchown(fd, old.owner, old.group);
    return ::fchmod(fd, old.mode) != 0 ? errno : 0;
}

std::vector<std::string> NamesIn(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

bool ProcessRuns(unsigned pid) {
    // kill(0) would ask about the whole process group; no process has a number beyond pid_t.
    if (pid == 0 || pid > static_cast<unsigned>(INT_MAX)) return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

void RemoveIfStale(const std::string& path) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return;
    // Any access will do for the lock; the file has its old file's permissions.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path.c_str(), O_RDONLY | kFlags);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | kFlags);
    if (fd < 0) return;
    // A process that still writes the file holds its lock, and the file opened must be the one
    // looked at.
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(path.c_str());
    ::close(fd);
}

}  // namespace platform::os
