// The file store's rewrite watched at the C library's own calls. This program defines fsync and
// rename itself: each records what it is called on (a file's bytes at its flush, the inode that
// a rename moves) and then hands the call on to the C library, so the order checked here is the
// order of the real calls, not of the fault hook's steps. A rewrite is durable only if the new
// file's bytes reach the disk before the rename makes them the file, and the directory after
// it, which makes the rename itself last.
#include "platform/filestore.h"
#include "support/scratch_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Call {
    enum Kind { SyncFile, SyncDirectory, Rename } kind;
    ino_t inode;        // What was flushed, or the file that the rename moved.
    std::string bytes;  // SyncFile: the file's bytes at that moment.
};

std::vector<Call>* recording = nullptr;

template <typename Function>
Function* Next(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

// Read through a name of its own, as the file store opens its new file for writing only.
std::string BytesOf(int fd) { return scratch::ReadBytes("/proc/self/fd/" + std::to_string(fd)); }

void RecordSync(int fd) {
    struct stat st {};
    if (!recording || ::fstat(fd, &st) != 0) return;
    if (S_ISDIR(st.st_mode)) recording->push_back({Call::SyncDirectory, st.st_ino, {}});
    if (S_ISREG(st.st_mode)) recording->push_back({Call::SyncFile, st.st_ino, BytesOf(fd)});
}

void RecordRename(const char* from) {
    struct stat st {};
    if (recording && ::lstat(from, &st) == 0) recording->push_back({Call::Rename, st.st_ino, {}});
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto next = Next<int(int)>("fsync");
    RecordSync(fd);
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto next = Next<int(const char*, const char*)>("rename");
    RecordRename(from);
    return next(from, to);
}

namespace {

using scratch::InodeOf;
using scratch::ReadBytes;
using scratch::WriteBytes;

// The calls StoreFile makes while it stores content under name.
std::vector<Call> CallsOfStore(const std::string& name, const std::string& content) {
    std::vector<Call> calls;
    recording = &calls;
    platform::StoreFile(name, content);
    recording = nullptr;
    return calls;
}

std::optional<std::size_t> FirstCall(const std::vector<Call>& calls, Call::Kind kind, ino_t inode) {
    const auto found = std::find_if(calls.begin(), calls.end(), [&](const Call& call) {
        return call.kind == kind && call.inode == inode;
    });
    if (found == calls.end()) return std::nullopt;
    return static_cast<std::size_t>(found - calls.begin());
}

// How the name is set up before the rewrite, in a fresh directory.
enum class Before { NoFile, OldFile, LinkIntoSubdirectory, RelativeName };

class FileStoreOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = scratch::MakeDirectory("filestore-test");
        ASSERT_FALSE(dir_.empty());
        name_ = (dir_ / "QMW260ini.txt").string();
        file_ = name_;
    }
    void TearDown() override {
        fs::current_path(startedIn_);
        fs::remove_all(dir_);
    }

    // Sets the name up as the case says.
    void Prepare(Before before) {
        switch (before) {
        case Before::NoFile: break;
        case Before::OldFile: WriteBytes(file_, "[Colors]\nBackGroundOfGraph=255\n"); break;
        case Before::LinkIntoSubdirectory:
            fs::create_directory(dir_ / "real");
            file_ = dir_ / "real" / "settings.txt";
            WriteBytes(file_, "[S]\nk=1\n");
            fs::create_symlink("real/settings.txt", name_);
            break;
        case Before::RelativeName:
            fs::current_path(dir_);
            name_ = "QMW260ini.txt";
            break;
        }
    }

    const fs::path startedIn_ = fs::current_path();
    fs::path dir_;
    std::string name_;  // What StoreFile is given.
    fs::path file_;     // The file that ends up holding the bytes.
};

struct DurabilityCase {
    const char* name;
    Before before;
};

void PrintTo(const DurabilityCase& c, std::ostream* os) { *os << c.name; }

const DurabilityCase kCases[] = {
    {"NewFile", Before::NoFile},
    {"ReplacedFile", Before::OldFile},
    // The directory to flush is the one the link's target is in, not the link's.
    {"FileNamedByALinkInAnotherDirectory", Before::LinkIntoSubdirectory},
    {"NameInTheWorkingDirectory", Before::RelativeName},
};

class StoreFileCalls : public FileStoreOnDisk,
                       public ::testing::WithParamInterface<DurabilityCase> {};

const std::string kContent =
    "[WindowPosnAndSize]\r\nWidth=580\r\nHeight=436\r\nLeft=20\r\nTop=20\r\n\r\n"
    "[Colors]\r\nBackGroundOfGraph=16777215\r\n" + std::string(100000, ';') + "\r\n";

TEST_P(StoreFileCalls, FlushTheNewBytesThenRenameThenFlushTheDirectory) {
    Prepare(GetParam().before);
    const std::vector<Call> calls = CallsOfStore(name_, kContent);
    ASSERT_TRUE(ReadBytes(file_) == kContent);
    const ino_t file = InodeOf(file_);

    const auto renamed = FirstCall(calls, Call::Rename, file);
    ASSERT_TRUE(renamed) << "the file was not renamed into its place";
    const auto flushed = FirstCall(calls, Call::SyncFile, file);
    ASSERT_TRUE(flushed) << "the new file was never flushed";
    EXPECT_LT(*flushed, *renamed) << "the new file was flushed only after the rename";
    EXPECT_TRUE(calls[*flushed].bytes == kContent)
        << "the flush came before the whole text was written: " << calls[*flushed].bytes.size()
        << " of " << kContent.size() << " bytes";
    const auto directoryFlushed =
        FirstCall(calls, Call::SyncDirectory, InodeOf(file_.parent_path()));
    ASSERT_TRUE(directoryFlushed) << "the file's directory was never flushed";
    EXPECT_GT(*directoryFlushed, *renamed) << "the directory was flushed before the rename";
}

INSTANTIATE_TEST_SUITE_P(Rewrites, StoreFileCalls, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the directory refuses a new file, the old one is rewritten in place: the same file holds
// the new bytes when it is flushed, and nothing is renamed.
TEST_F(FileStoreOnDisk, InPlaceRewriteFlushesTheNewBytesInTheSameFile) {
    WriteBytes(file_, "[Colors]\nBackGroundOfGraph=255\n" + std::string(200000, 'x') + "\n");
    const ino_t file = InodeOf(file_);
    platform::SetFileStoreFaultHook([](platform::FileStoreStep step) {
        return step == platform::FileStoreStep::CreateTemp ? EACCES : 0;
    });
    const std::vector<Call> calls = CallsOfStore(name_, kContent);
    platform::SetFileStoreFaultHook({});
    ASSERT_TRUE(ReadBytes(file_) == kContent);
    EXPECT_EQ(InodeOf(file_), file);
    const auto flushed = FirstCall(calls, Call::SyncFile, file);
    ASSERT_TRUE(flushed) << "the rewritten file was never flushed";
    EXPECT_TRUE(calls[*flushed].bytes == kContent)
        << "the flush came before the new text was in place: " << calls[*flushed].bytes.size()
        << " bytes, not " << kContent.size();
    EXPECT_FALSE(FirstCall(calls, Call::Rename, file)) << "the old file was renamed";
}

}  // namespace
