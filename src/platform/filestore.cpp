// The file store's rules, the same on every system; the system's own calls are in
// filestore_posix.cpp and filestore_windows.cpp (see filestore_system.h).
#include "platform/filestore.h"

#include "platform/filestore_system.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// The small calls below return 0 or an error number and leave the deciding to LoadFile and
// StoreFile; only those two throw.

namespace {

using namespace os;

FileStoreFaultHook& FaultHook() {
    static FileStoreFaultHook hook;
    return hook;
}

int InjectedError(FileStoreStep step) {
    const FileStoreFaultHook& hook = FaultHook();
    return hook ? hook(step) : 0;
}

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

// The new file of a rewrite is named "<name>.<process>-<n>.tmp" beside the file.
constexpr std::string_view kTempEnd = ".tmp";

int CreateTempBeside(const std::string& target, std::string& temp, int& fd) {
    if (const int err = InjectedError(FileStoreStep::CreateTemp)) return err;
    static unsigned counter = 0;
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        temp = target + "." + std::to_string(ProcessId()) + "-" + std::to_string(++counter);
        temp += kTempEnd;
        err = CreateExclusive(temp, fd);
    }
    return err;
}

// The process that made a new file of that name beside the file fileName, or nothing when the
// name is not one the file store gives.
std::optional<unsigned> MakerOfTemp(std::string_view name, std::string_view fileName) {
    if (!name.starts_with(fileName) || !name.ends_with(kTempEnd)) return std::nullopt;
    name = name.substr(fileName.size(), name.size() - fileName.size() - kTempEnd.size());
    const std::size_t dash = name.find('-');
    if (!name.starts_with('.') || dash == std::string_view::npos) return std::nullopt;
    // No program runs as process 0.
    const auto process = ParseDigits(name.substr(1, dash - 1), 10, 0xFFFFFFFFu);
    if (!process || *process == 0 || !ParseDigits(name.substr(dash + 1), 10, 0xFFFFFFFFu))
        return std::nullopt;
    return static_cast<unsigned>(*process);
}

// A rewrite cut short (the process killed before its rename) leaves its new file behind. Those
// of processes that no longer run are removed; a file of a process that runs, and any name the
// file store does not give, are left alone.
void RemoveStaleTemps(const std::string& target) {
    const std::string directory = DirectoryOf(target);
    const std::string_view fileName = std::string_view(target).substr(directory.size());
    for (const std::string& name : NamesIn(directory)) {
        const auto maker = MakerOfTemp(name, fileName);
        if (maker && !ProcessRuns(*maker)) RemoveIfStale(directory + name);
    }
}

// Fills the new file, makes it reach the disk and renames it over the old one; on failure the
// new file is removed and the old one was never touched.
int FillAndReplace(int fd, const std::string& temp, const std::string& target,
                   std::string_view content, const TargetState& old) {
    int err = old.exists ? CopyOwnerAndMode(fd, old) : 0;
    if (!err) err = WriteAll(fd, content, true);
    if (!err) err = Flush(fd, true);
    if (!err) err = InjectedError(FileStoreStep::Replace);
    if (err)
        CloseFile(fd);
    else
        err = CloseAndRename(fd, temp, target);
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
    int err = NotRegularFile(fd);
    if (!err) err = ReadAll(fd, old);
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
    if (openErr) throw EFOpenError(fileName, openErr);
    std::string bytes;
    int readErr = NotRegularFile(fd);
    if (!readErr) readErr = ReadAll(fd, bytes);
    CloseFile(fd);
    if (readErr) throw EFOpenError(fileName, readErr);
    return bytes;
}

void StoreFile(const std::string& fileName, std::string_view content) {
    const std::optional<std::string> target = ResolveLinks(fileName);
    if (!target) throw EFCreateError(fileName, ELOOP);
    TargetState old;
    int err = StatTarget(*target, old);
    // A file made read-only is left so, and only a regular file is replaced.
    if (!err && old.exists && (!old.regular || !old.writable)) err = EACCES;
    if (!err) {
        RemoveStaleTemps(*target);
        std::string temp;
        int fd = -1;
        err = CreateTempBeside(*target, temp, fd);
        if ((err == EACCES || err == EPERM) && old.exists)
            err = RewriteInPlace(*target, content);
        else if (!err)
            err = FillAndReplace(fd, temp, *target, content, old);
    }
    if (err) throw EFCreateError(fileName, err);
}

void SetFileStoreFaultHook(FileStoreFaultHook hook) { FaultHook() = std::move(hook); }

}  // namespace platform
