// The file store and the settings file on a real file system: missing, unreadable and odd
// files, links, permissions, failures at every step of a rewrite (through the fault hook),
// which must leave the old file as it was, and a writer killed at every step, whose new file
// the next rewrite removes.
//
// The rewrite is also watched at the C library's own calls. This program defines fsync and
// rename itself: each records what it is called on (a file's bytes at its flush, the inode that
// a rename moves) and then hands the call on to the C library, so the order checked here is the
// order of the real calls, not of the fault hook's steps. A rewrite is durable only if the new
// file's bytes reach the disk before the rename makes them the file, and the directory after
// it, which makes the rename itself last.
//
// Most of it is for POSIX systems; what a rewrite removes runs on Windows too.
#include "platform/filestore.h"
#include "platform/filestore_system.h"
#include "platform/inifiles.h"
#include "platform/sysutils.h"
#include "support/scratch_files.h"
#include "support/settings_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include "support/nobody_runner.h"

#include <csignal>
#include <dlfcn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace platform;
using settings_texts::kClosingWrites;
using settings_texts::kFirstRunFile;
using settings_texts::Utf16Le;
using settings_texts::Write;
namespace fs = std::filesystem;

#ifndef _WIN32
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

#endif  // _WIN32

namespace {

using scratch::ReadBytes;
using scratch::WriteBytes;

std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// How the name is set up before the rewrite, in a fresh directory.
enum class Before { NoFile, OldFile, LinkIntoSubdirectory, RelativeName };

// The one fixture: a fresh directory, the settings file's name in it, and the working directory
// and the directory's rights given back afterwards.
class OnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = scratch::MakeDirectory("filestore-test");
        ASSERT_FALSE(dir_.empty());
        file_ = dir_ / "QMW260ini.txt";
        name_ = file_.string();
    }
    void TearDown() override {
        fs::current_path(startedIn_);
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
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
    fs::path file_;     // The file that ends up holding the bytes.
    std::string name_;  // What StoreFile is given.
};

using FileStoreOnDisk = OnDisk;
using IniFileOnDisk = OnDisk;

// ---------------------------------------------------------------------------------------------
// New files that a rewrite cut short left behind.

// While its writer has it open, a new file is no stale one, whatever its name says (the
// writer's number may mean nothing here, in another process namespace); once closed, it is.
TEST_F(FileStoreOnDisk, NewFileIsGuardedWhileItsWriterHasItOpen) {
    const std::string name = (dir_ / "QMW260ini.txt.1-1.tmp").string();
    int fd = -1;
    ASSERT_EQ(os::CreateExclusive(name, fd), 0);
    os::RemoveIfStale(name);
    EXPECT_TRUE(fs::exists(name));
    os::CloseFile(fd);
    os::RemoveIfStale(name);
    EXPECT_FALSE(fs::exists(name));
}

unsigned ThisProcess() {
#ifdef _WIN32
    return static_cast<unsigned>(::_getpid());
#else
    return static_cast<unsigned>(::getpid());
#endif
}

// The number of a process that has ended.
unsigned EndedProcess() {
#ifdef _WIN32
    return 0xFFFFFFFCu;  // Process numbers are multiples of four, and never this large.
#else
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(0);
    ::waitpid(child, nullptr, 0);
    return static_cast<unsigned>(child);
#endif
}

std::string NewFileOf(unsigned process, const std::string& n) {
    return "QMW260ini.txt." + std::to_string(process) + "-" + n + ".tmp";
}

TEST_F(FileStoreOnDisk, RewriteRemovesTheNewFilesOfEndedProcessesAndNothingElse) {
    const unsigned ended = EndedProcess();
    const std::string e = std::to_string(ended);
    const std::vector<std::string> stale = {NewFileOf(ended, "1"), NewFileOf(ended, "4096")};
    // A process that runs may still rename its new file; the other names are not the file
    // store's.
    std::vector<std::string> kept = {NewFileOf(ThisProcess(), "1"),
                                     NewFileOf(ended, "1") + ".bak",
                                     "QMW260ini.txt." + e + "-1.bak",
                                     NewFileOf(ended, "1x"),
                                     NewFileOf(ended, ""),
                                     NewFileOf(0, "1"),
                                     "QMW260ini.txt." + e + ".tmp",
                                     "QMW260ini.txt.+" + e + "-1.tmp",
                                     "QMW260ini.txt" + e + "-1.tmp",
                                     "QMW260ini.txt.txt." + e + "-1.tmp",
                                     "Other.txt." + e + "-1.tmp"};
    WriteBytes(file_, "[S]\nk=1\n");
    for (const std::string& name : stale) WriteBytes(dir_ / name, "left behind");
    for (const std::string& name : kept) WriteBytes(dir_ / name, "left behind");
    StoreFile(name_, "[S]\r\nk=2\r\n");
    EXPECT_EQ(ReadBytes(file_), "[S]\r\nk=2\r\n");
    kept.push_back("QMW260ini.txt");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Listing(dir_), kept);
}

#ifndef _WIN32

using scratch::InodeOf;

constexpr int32_t kDefault = -7;

// The calls StoreFile makes while it stores content under name.
std::vector<Call> CallsOfStore(const std::string& name, const std::string& content) {
    std::vector<Call> calls;
    recording = &calls;
    StoreFile(name, content);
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

unsigned ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

// Root may read and write what the test refuses, so the test runs again as the user nobody.
void RerunAsNobody() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    const Rerun rerun =
        NobodyRunner::instance().run({"--gtest_filter=" + name}, "[  PASSED  ] 1 test.");
    if (!rerun.skipReason.empty()) GTEST_SKIP() << rerun.skipReason;
    EXPECT_TRUE(rerun.passed) << "as user nobody:\n" << rerun.output;
}

void WriteClosingValues(TIniFile& ini) {
    for (const Write& w : kClosingWrites) ini.WriteInteger(w.section, w.key, w.value);
}

// Installs a fault hook for one test and records the steps it sees.
class Faults {
public:
    // At the nth call (from 1) of step, gives what onHit returns (an error number, or 0 for
    // none); n = 0 never hits. With refuseNewFile, creating the new file always fails as in a
    // directory without write permission.
    Faults(FileStoreStep step, int n, std::function<int()> onHit, bool refuseNewFile = false) {
        SetFileStoreFaultHook([this, step, n, onHit, refuseNewFile](FileStoreStep seen) {
            steps.push_back(seen);
            if (refuseNewFile && seen == FileStoreStep::CreateTemp) return EACCES;
            if (seen == step && ++calls_ == n) return onHit();
            return 0;
        });
    }
    // Fails the nth call of step with error.
    Faults(FileStoreStep step, int n, int error, bool refuseNewFile = false)
        : Faults(step, n, [error] { return error; }, refuseNewFile) {}
    Faults() : Faults(FileStoreStep::CreateTemp, 0, 0) {}
    ~Faults() { SetFileStoreFaultHook({}); }
    Faults(const Faults&) = delete;
    Faults& operator=(const Faults&) = delete;

    std::vector<FileStoreStep> steps;

private:
    int calls_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The order of the calls.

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
    std::vector<Call> calls;
    {
        Faults refuse(FileStoreStep::CreateTemp, 1, EACCES);
        calls = CallsOfStore(name_, kContent);
    }
    ASSERT_TRUE(ReadBytes(file_) == kContent);
    EXPECT_EQ(InodeOf(file_), file);
    const auto flushed = FirstCall(calls, Call::SyncFile, file);
    ASSERT_TRUE(flushed) << "the rewritten file was never flushed";
    EXPECT_TRUE(calls[*flushed].bytes == kContent)
        << "the flush came before the new text was in place: " << calls[*flushed].bytes.size()
        << " bytes, not " << kContent.size();
    EXPECT_FALSE(FirstCall(calls, Call::Rename, file)) << "the old file was renamed";
}

// ---------------------------------------------------------------------------------------------
// TIniFile on a real file system.

TEST_F(IniFileOnDisk, MissingFileReadsDefaultsAndIsNotCreated) {
    const TIniFile ini(file_);
    EXPECT_EQ(ini.ReadInteger("DrawingArea", "Width", 300), 300);
    EXPECT_EQ(ini.FileName(), file_.string());
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(IniFileOnDisk, FirstRunWritesExactlyTheTwoSections) {
    TIniFile ini(file_);
    WriteClosingValues(ini);
    EXPECT_EQ(ReadBytes(file_), kFirstRunFile);
    EXPECT_EQ(Listing(dir_), std::vector<std::string>{"QMW260ini.txt"});
}

// Each write is on disk when it returns: nothing waits for the object to go away.
TEST_F(IniFileOnDisk, EachWriteReachesTheFileAndIsFlushedBeforeTheRename) {
    TIniFile ini(file_);
    Faults record;
    ini.WriteInteger("WindowPosnAndSize", "Width", 580);
    EXPECT_EQ(ReadBytes(file_), "[WindowPosnAndSize]\r\nWidth=580\r\n");
    ini.WriteInteger("WindowPosnAndSize", "Height", 436);
    EXPECT_EQ(ReadBytes(file_), "[WindowPosnAndSize]\r\nWidth=580\r\nHeight=436\r\n");
    const std::vector<FileStoreStep> oneRewrite = {FileStoreStep::CreateTemp, FileStoreStep::Write,
                                                   FileStoreStep::Flush, FileStoreStep::Replace};
    std::vector<FileStoreStep> twoRewrites = oneRewrite;
    twoRewrites.insert(twoRewrites.end(), oneRewrite.begin(), oneRewrite.end());
    EXPECT_EQ(record.steps, twoRewrites);
}

TEST_F(IniFileOnDisk, LoadsOnceAndKeepsHandEditsMadeBeforeClosing) {
    WriteBytes(file_, "[DrawingArea]\nWidth=640\n");
    const TIniFile reader(file_);
    WriteBytes(file_, "[DrawingArea]\nWidth=800\n; added while running\n");
    EXPECT_EQ(reader.ReadInteger("DrawingArea", "Width", 300), 640);
    TIniFile writer(file_);
    WriteClosingValues(writer);
    EXPECT_EQ(ReadBytes(file_), "[DrawingArea]\r\nWidth=800\r\n; added while running\r\n\r\n" +
                                    kFirstRunFile);
}

TEST_F(IniFileOnDisk, RelativeNameIsInTheWorkingDirectory) {
    const fs::path before = fs::current_path();
    fs::current_path(dir_);
    {
        TIniFile ini("QMW260ini.txt");
        WriteClosingValues(ini);
    }
    fs::current_path(before);
    EXPECT_EQ(ReadBytes(file_), kFirstRunFile);
    EXPECT_EQ(Listing(dir_), std::vector<std::string>{"QMW260ini.txt"});
}

// The program's message, and the system's reason beside it.
void ExpectOpenError(const fs::path& file, const std::string& reason) {
    try {
        const TIniFile ini(file);
        ADD_FAILURE() << "no error for " << file;
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.what(), "Unable to open file \"" + file.string() + "\"");
        EXPECT_EQ(e.Reason(), reason);
    }
}

TEST_F(IniFileOnDisk, DirectoryOfThatNameCannotBeOpened) {
    fs::create_directory(file_);
    ExpectOpenError(file_, "Is a directory");
}

TEST_F(IniFileOnDisk, FifoOfThatNameCannotBeOpenedAndIsNotWaitedOn) {
    ASSERT_EQ(::mkfifo(file_.c_str(), 0644), 0);
    ExpectOpenError(file_, "Invalid argument");
}

TEST_F(IniFileOnDisk, DeviceCannotBeOpened) { ExpectOpenError("/dev/zero", "Invalid argument"); }

TEST_F(IniFileOnDisk, LinkLoopCannotBeOpened) {
    fs::create_symlink("loop", dir_ / "loop");
    fs::create_symlink("loop", file_);
    ExpectOpenError(file_, "Too many levels of symbolic links");
}

TEST_F(IniFileOnDisk, FileWithoutReadPermissionCannotBeOpened) {
    if (RunningAsRoot()) return RerunAsNobody();
    WriteBytes(file_, "[S]\nk=1\n");
    fs::permissions(file_, fs::perms::none);
    ExpectOpenError(file_, "Permission denied");
}

TEST_F(IniFileOnDisk, ReadsThroughALinkAndRewritesTheFileItNames) {
    fs::create_directory(dir_ / "real");
    WriteBytes(dir_ / "real" / "settings.txt", "[S]\nk=1\n");
    fs::create_symlink("real/settings.txt", file_);
    TIniFile ini(file_);
    EXPECT_EQ(ini.ReadInteger("S", "k", kDefault), 1);
    ini.WriteInteger("S", "k", 2);
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(fs::read_symlink(file_), "real/settings.txt");
    EXPECT_EQ(ReadBytes(dir_ / "real" / "settings.txt"), "[S]\r\nk=2\r\n");
    EXPECT_EQ(Listing(dir_ / "real"), std::vector<std::string>{"settings.txt"});
}

TEST_F(IniFileOnDisk, ChainOfLinksIsFollowedToTheEnd) {
    WriteBytes(dir_ / "target.txt", "[S]\nk=1\n");
    fs::create_symlink(dir_ / "target.txt", dir_ / "middle");
    fs::create_symlink("middle", file_);
    TIniFile ini(file_);
    ini.WriteInteger("S", "k", 3);
    EXPECT_TRUE(fs::is_symlink(file_) && fs::is_symlink(dir_ / "middle"));
    EXPECT_EQ(ReadBytes(dir_ / "target.txt"), "[S]\r\nk=3\r\n");
}

TEST_F(IniFileOnDisk, DanglingLinkReadsEmptyAndTheFirstWriteCreatesItsTarget) {
    fs::create_symlink("made-later.txt", file_);
    TIniFile ini(file_);
    EXPECT_EQ(ini.ReadInteger("S", "k", kDefault), kDefault);
    WriteClosingValues(ini);
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(ReadBytes(dir_ / "made-later.txt"), kFirstRunFile);
}

TEST_F(IniFileOnDisk, PermissionsAreKept) {
    for (const unsigned mode : {0600u, 0640u, 0664u, 0604u}) {
        WriteBytes(file_, "[S]\nk=1\n");
        ::chmod(file_.c_str(), mode);
        TIniFile ini(file_);
        ini.WriteInteger("S", "k", 2);
        EXPECT_EQ(ModeOf(file_), mode);
        EXPECT_EQ(ReadBytes(file_), "[S]\r\nk=2\r\n");
    }
}

TEST_F(IniFileOnDisk, NewFileGetsTheUsualPermissions) {
    const mode_t mask = ::umask(022);
    TIniFile ini(file_);
    ini.WriteInteger("S", "k", 1);
    ::umask(mask);
    EXPECT_EQ(ModeOf(file_), 0644u);
}

TEST_F(IniFileOnDisk, ReadOnlyFileIsNotReplaced) {
    if (RunningAsRoot()) return RerunAsNobody();
    WriteBytes(file_, "[S]\nk=1\n");
    fs::permissions(file_, fs::perms::owner_read);
    TIniFile ini(file_);
    EXPECT_THROW(ini.WriteInteger("S", "k", 2), EFCreateError);
    EXPECT_EQ(ReadBytes(file_), "[S]\nk=1\n");
}

TEST_F(IniFileOnDisk, WritableFileInReadOnlyDirectoryIsRewrittenInPlace) {
    if (RunningAsRoot()) return RerunAsNobody();
    WriteBytes(file_, "[S]\nk=1\n");
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    TIniFile ini(file_);
    ini.WriteInteger("S", "k", 2);
    EXPECT_EQ(ReadBytes(file_), "[S]\r\nk=2\r\n");
}

// The program's message, and the system's reason beside it.
void ExpectCreateError(TIniFile& ini, const std::string& reason) {
    try {
        ini.WriteInteger("S", "k", 2);
        ADD_FAILURE() << "no error for " << ini.FileName();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.what(), "Unable to create file \"" + ini.FileName() + "\"");
        EXPECT_EQ(e.Reason(), reason);
    }
}

TEST_F(IniFileOnDisk, MissingFileInReadOnlyDirectoryCannotBeCreated) {
    if (RunningAsRoot()) return RerunAsNobody();
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    TIniFile ini(file_);
    ExpectCreateError(ini, "Permission denied");
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(IniFileOnDisk, FileInAMissingDirectoryCannotBeCreated) {
    TIniFile ini(dir_ / "gone" / "QMW260ini.txt");
    ExpectCreateError(ini, "No such file or directory");
}

// The directory's refusal, made up, so that the in-place path runs for every user: for each
// error by which a directory refuses a new file (EACCES without write permission, EPERM where a
// security module or a sticky directory says no).
TEST_F(IniFileOnDisk, RefusedNewFileLeadsToTheInPlaceRewrite) {
    for (const int refusal : {EACCES, EPERM}) {
        SCOPED_TRACE(refusal == EACCES ? "EACCES" : "EPERM");
        WriteBytes(file_, "[S]\nk=1\n");
        ::chmod(file_.c_str(), 0640);
        const ino_t inode = InodeOf(file_);
        TIniFile ini(file_);
        Faults refuse(FileStoreStep::CreateTemp, 1, refusal);
        ini.WriteInteger("S", "k", 2);
        EXPECT_EQ(ReadBytes(file_), "[S]\r\nk=2\r\n");
        EXPECT_EQ(InodeOf(file_), inode);
        EXPECT_EQ(ModeOf(file_), 0640u);
        const std::vector<FileStoreStep> inPlace = {FileStoreStep::CreateTemp,
                                                    FileStoreStep::OpenInPlace,
                                                    FileStoreStep::Write, FileStoreStep::Flush};
        EXPECT_EQ(refuse.steps, inPlace);
    }
}

TEST_F(IniFileOnDisk, InPlaceRewriteCanShrinkTheFile) {
    WriteBytes(file_, "[S]\nk=1\n" + std::string(5000, ';') + "\n");
    TIniFile ini(file_);
    WriteBytes(file_, "[S]\nk=1\n" + std::string(9000, 'x') + "\n");  // Longer than what was read.
    Faults refuse(FileStoreStep::CreateTemp, 1, EACCES);
    ini.WriteInteger("S", "k", 2);
    EXPECT_EQ(ReadBytes(file_), "[S]\r\nk=2\r\n" + std::string(5000, ';') + "\r\n");
}

TEST_F(IniFileOnDisk, ThingsThatAreNotRegularFilesAreNotReplaced) {
    TIniFile ini(file_);
    fs::create_directory(file_);
    EXPECT_THROW(ini.WriteInteger("S", "k", 1), EFCreateError);
    EXPECT_TRUE(fs::is_directory(file_));
    fs::remove(file_);
    ASSERT_EQ(::mkfifo(file_.c_str(), 0644), 0);
    EXPECT_THROW(ini.WriteInteger("S", "k", 1), EFCreateError);
    EXPECT_TRUE(fs::is_fifo(file_));
    EXPECT_EQ(Listing(dir_), std::vector<std::string>{"QMW260ini.txt"});
}

TEST_F(IniFileOnDisk, Utf16FileIsNeitherReadNorOverwritten) {
    const std::string text = Utf16Le("[Colors]\r\nBackGroundOfGraph=0\r\n");
    WriteBytes(file_, text);
    TIniFile ini(file_);
    EXPECT_EQ(ini.ReadInteger("Colors", "BackGroundOfGraph", 16777215), 16777215);
    try {
        ini.WriteInteger("Colors", "BackGroundOfGraph", 16777215);
        ADD_FAILURE() << "a UTF-16 file was overwritten";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.what(), "Unable to create file \"" + file_.string() + "\"");
    }
    EXPECT_EQ(ReadBytes(file_), text);
}

// A failure at any step leaves the old file byte for byte and no new file behind.
struct FaultCase {
    const char* name;
    bool inPlace;  // The directory refuses the new file first.
    FileStoreStep step;
    int nthCall;
    int error;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const FaultCase kFaults[] = {
    {"CreateTempFails", false, FileStoreStep::CreateTemp, 1, ENOSPC},
    // A read-only file system refuses the old file's rewrite too: no in-place attempt.
    {"CreateTempOnReadOnlyFileSystem", false, FileStoreStep::CreateTemp, 1, EROFS},
    {"FirstWriteFails", false, FileStoreStep::Write, 1, ENOSPC},
    {"LaterWriteFails", false, FileStoreStep::Write, 2, EIO},
    {"FlushFails", false, FileStoreStep::Flush, 1, EIO},
    {"RenameFails", false, FileStoreStep::Replace, 1, EXDEV},
    {"InPlaceOpenFails", true, FileStoreStep::OpenInPlace, 1, EACCES},
    {"InPlaceFirstWriteFails", true, FileStoreStep::Write, 1, ENOSPC},
    {"InPlaceLaterWriteFails", true, FileStoreStep::Write, 2, ENOSPC},
    {"InPlaceFlushFails", true, FileStoreStep::Flush, 1, EIO},
};

class IniFileFaults : public IniFileOnDisk, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(IniFileFaults, LeaveTheOldFileIntact) {
    const FaultCase& c = GetParam();
    // Over 64 KiB, so that a rewrite takes more than one write call.
    const std::string old = "[Colors]\nBackGroundOfGraph=255\n; " + std::string(100000, 'c') + "\n";
    WriteBytes(file_, old);
    TIniFile ini(file_);
    Faults faults(c.step, c.nthCall, c.error, c.inPlace);
    try {
        ini.WriteInteger("WindowPosnAndSize", "Width", 580);
        ADD_FAILURE() << "the rewrite did not fail";
    } catch (const EFCreateError& e) {
        // The error of the step that failed, not of a later clean-up.
        EXPECT_EQ(e.Reason(), std::generic_category().message(c.error));
    }
    EXPECT_EQ(ReadBytes(file_), old);
    EXPECT_EQ(Listing(dir_), std::vector<std::string>{"QMW260ini.txt"});
}

INSTANTIATE_TEST_SUITE_P(Steps, IniFileFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileOnDisk, WriteAfterAFailedOneStoresBoth) {
    TIniFile ini(file_);
    {
        Faults faults(FileStoreStep::Flush, 1, EIO);
        EXPECT_THROW(ini.WriteInteger("WindowPosnAndSize", "Width", 580), EFCreateError);
    }
    EXPECT_FALSE(fs::exists(file_));
    ini.WriteInteger("WindowPosnAndSize", "Height", 436);
    EXPECT_EQ(ReadBytes(file_), "[WindowPosnAndSize]\r\nWidth=580\r\nHeight=436\r\n");
}

// Size is no problem: a big file, a very long line, many sections.
TEST_F(IniFileOnDisk, ManySectionsAndALongLine) {
    std::string text = "; " + std::string(10'000'000, 'L') + "\n";
    for (int i = 0; i < 100000; ++i)
        text += "[Section" + std::to_string(i) + "]\nKey=" + std::to_string(i) + "\n";
    text += "[Colors]\nBackGroundOfGraph=$00FF00\n";
    WriteBytes(file_, text);
    TIniFile ini(file_);
    EXPECT_EQ(ini.ReadInteger("section0", "key", kDefault), 0);
    EXPECT_EQ(ini.ReadInteger("Section54321", "Key", kDefault), 54321);
    EXPECT_EQ(ini.ReadInteger("Section99999", "Key", kDefault), 99999);
    EXPECT_EQ(ini.ReadInteger("Section100000", "Key", kDefault), kDefault);
    EXPECT_EQ(ini.ReadInteger("Colors", "BackGroundOfGraph", kDefault), 0x00FF00);
    ini.WriteInteger("Section54321", "Key", -1);
    const TIniFile reread(file_);
    EXPECT_EQ(reread.ReadInteger("Section54321", "Key", kDefault), -1);
    EXPECT_EQ(reread.ReadInteger("Section54322", "Key", kDefault), 54322);
    EXPECT_NE(ReadBytes(file_).find("\r\n\r\n[Section54321]\r\nKey=-1\r\n\r\n[Section54322]\r\n"),
              std::string::npos);
}


// A new file of a process that ended, which is not a regular file, or which a process that
// runs holds open as a writer does (one in another process namespace, whose number means
// nothing here), stays.
TEST_F(FileStoreOnDisk, NewFileNamesThatAreNotAStaleFileStay) {
    const unsigned ended = EndedProcess();
    fs::create_directory(dir_ / NewFileOf(ended, "1"));
    fs::create_symlink("QMW260ini.txt", dir_ / NewFileOf(ended, "2"));
    const fs::path held = dir_ / NewFileOf(ended, "3");
    WriteBytes(held, "still being written");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(held.c_str(), O_RDONLY);
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        static_cast<void>(::write(ready[1], &ok, 1));
        ::pause();
        std::_Exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    StoreFile(name_, "[S]\r\nk=2\r\n");
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ASSERT_EQ(ok, 'y');
    EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"QMW260ini.txt", NewFileOf(ended, "1"),
                                                       NewFileOf(ended, "2"),
                                                       NewFileOf(ended, "3")}));
}

// The new file takes the old file's permissions, so a writer killed while it rewrote a settings
// file that its owner may write but not read leaves a new file that the next writer may not
// read either. It is stale all the same and goes; root reads it anyway, so the case runs again
// as the user nobody.
TEST_F(FileStoreOnDisk, StaleNewFileOfAWriteOnlyFileIsRemovedToo) {
    if (RunningAsRoot()) return RerunAsNobody();
    const fs::path left = dir_ / NewFileOf(EndedProcess(), "1");
    WriteBytes(file_, "[S]\nk=1\n");
    WriteBytes(left, "left behind");
    fs::permissions(file_, fs::perms::owner_write);
    fs::permissions(left, fs::perms::owner_write);
    ASSERT_FALSE(std::ifstream(left).is_open()) << "the new file left behind can be read";
    StoreFile(name_, "[S]\r\nk=2\r\n");
    EXPECT_EQ(Listing(dir_), std::vector<std::string>{"QMW260ini.txt"});
    EXPECT_EQ(ModeOf(file_), 0200u);
}

// A writer killed before a step of its rewrite (the fault hook's steps). Through a new file the
// old bytes stay whole; a rewrite in place may be cut half-way (it writes the old bytes back
// only after a failure it sees). Either way the next rewrite leaves the file and nothing else.
struct KillCase {
    const char* name;
    bool inPlace;  // The directory refuses the new file.
    FileStoreStep step;
    int nthCall;
    bool leavesNewFile;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

const KillCase kKills[] = {
    {"AtCreateTemp", false, FileStoreStep::CreateTemp, 1, false},
    {"AtFirstWrite", false, FileStoreStep::Write, 1, true},
    {"AtLaterWrite", false, FileStoreStep::Write, 2, true},
    {"AtFlush", false, FileStoreStep::Flush, 1, true},
    {"AtReplace", false, FileStoreStep::Replace, 1, true},
    {"InPlaceAtOpen", true, FileStoreStep::OpenInPlace, 1, false},
    {"InPlaceAtFirstWrite", true, FileStoreStep::Write, 1, false},
    {"InPlaceAtLaterWrite", true, FileStoreStep::Write, 2, false},
    {"InPlaceAtFlush", true, FileStoreStep::Flush, 1, false},
};

class KilledWriter : public FileStoreOnDisk, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KilledWriter, LeavesNothingBehindAfterTheNextRewrite) {
    const KillCase& c = GetParam();
    // Over 64 KiB, so that a rewrite takes more than one write call.
    const std::string old = "[S]\nk=1\n; " + std::string(100000, 'o') + "\n";
    WriteBytes(file_, old);
    const pid_t writer = ::fork();
    if (writer == 0) {
        const auto dieHere = [] {
            ::kill(::getpid(), SIGKILL);
            return 0;
        };
        const Faults faults(c.step, c.nthCall, dieHere, c.inPlace);
        StoreFile(name_, "[S]\r\nk=2\r\n; " + std::string(100000, 'n') + "\r\n");
        std::_Exit(0);  // The step was never reached.
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer was not killed";
    if (!c.inPlace) {
        EXPECT_TRUE(ReadBytes(file_) == old) << "the old file was changed";
    }
    const std::vector<std::string> left = Listing(dir_);
    const std::string ofTheWriter = "QMW260ini.txt." + std::to_string(writer) + "-";
    const auto isNewFile = [&](const std::string& name) { return name.starts_with(ofTheWriter); };
    ASSERT_EQ(left.size(), c.leavesNewFile ? 2u : 1u) << ::testing::PrintToString(left);
    ASSERT_EQ(std::count_if(left.begin(), left.end(), isNewFile), c.leavesNewFile ? 1 : 0);

    StoreFile(name_, "[S]\r\nk=3\r\n");
    EXPECT_EQ(ReadBytes(file_), "[S]\r\nk=3\r\n");
    EXPECT_EQ(Listing(dir_), std::vector<std::string>{"QMW260ini.txt"});
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledWriter, ::testing::ValuesIn(kKills),
                         [](const auto& info) { return std::string(info.param.name); });

#endif  // _WIN32

}  // namespace
