// A rewrite of the settings file that fails at any one of its steps, through the window's own
// close: the error box appears once, the window stays open, the writes after the failing one
// are skipped, and the file on disk is byte for byte what the last whole rewrite left, with
// nothing left beside it. A later close without the fault then writes everything.
//
// Each case first closes once without a fault, noting every step the five rewrites of a close
// take; then, for every one of those steps in turn, a fresh window closes with that step failing.
#include "support/window_fixture.h"

#include "platform/filestore.h"

#include <QDir>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace platform;

namespace {

const std::string kCannotCreate = "Unable to create file \"QMW260ini.txt\"";

// Where the window is when it closes; moved there after creation, so that every one of the five
// writes changes the file, also one that holds the keys already.
const QRect kWindowAtClose(30, 40, 590, 446);

// The file after the first k of a close's five writes, into a file that holds none of their keys:
// the first k key lines of what the whole close writes, each under its section's header.
std::string writtenKeys(int k) {
    if (k == 0) return {};
    const std::string whole = writtenByClose(kWindowAtClose.width(), kWindowAtClose.height(),
                                             kWindowAtClose.x(), kWindowAtClose.y());
    if (k == 5) return whole;
    std::size_t end = 0;
    for (int line = 0; line <= k; ++line) end = whole.find("\r\n", end) + 2;
    return whole.substr(0, end);
}

std::string afterHandEdits(const std::string& handEdited, int k) {
    return k == 0 ? handEdited : handEdited + "\r\n" + writtenKeys(k);
}

const std::string kHandEdited = "[DrawingArea]\r\n; set by hand\r\nWidth=280\r\nHeight=180\r\n";

// Several times the largest single write, so that a rewrite takes several of them.
std::string longNotes() {
    std::string text = "[Notes]\r\n";
    for (int i = 0; i < 4000; ++i)
        text += "; note " + std::to_string(i) + " of a file far longer than one write\r\n";
    return text;
}

// Holding every key a close writes: each write replaces one value where it stands.
const std::string kAllKeys =
    "[WindowPosnAndSize]\r\nWidth=600\r\nHeight=450\r\nLeft=100\r\nTop=50\r\n\r\n"
    "[Colors]\r\nBackGroundOfGraph=255\r\n";

std::string afterReplacing(const std::string& before, int k) {
    std::string text = before;
    const std::pair<const char*, const char*> replaced[] = {{"Width=600", "Width=590"},
                                                            {"Height=450", "Height=446"},
                                                            {"Left=100", "Left=30"},
                                                            {"Top=50", "Top=40"}};
    for (int i = 0; i < std::min(k, 4); ++i)
        text.replace(text.find(replaced[i].first), std::string(replaced[i].first).size(),
                     replaced[i].second);
    return text;  // the fifth write stores the 255 it read
}

struct Scenario {
    const char* name;
    bool hasFile;
    std::function<std::string(int k)> after;  // the file after the first k writes
};

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"no file", false, writtenKeys},
        {"hand-edited file", true, [](int k) { return afterHandEdits(kHandEdited, k); }},
        {"file of several writes", true, [](int k) { return afterHandEdits(longNotes(), k); }},
        {"file holding every key", true, [](int k) { return afterReplacing(kAllKeys, k); }},
        // A shorter value early on moves every byte after it, so a rewrite cut short shows.
        {"every key, then notes of several writes", true,
         [](int k) { return afterReplacing(kAllKeys + "\r\n" + longNotes(), k); }},
    };
    return all;
}

// The two ways a rewrite goes: a new file beside the old one, renamed over it, or, where the
// directory refuses new files, the old file rewritten in place and restored on failure.
enum class Way { NewFileBeside, InPlace };

int wayOfWriting(Way way, FileStoreStep step) {
    return way == Way::InPlace && step == FileStoreStep::CreateTemp ? EACCES : 0;
}

// The errors a failing step reports, taken in turn; none of them sends a rewrite another way.
int injectedError(std::size_t fault) {
    const int errors[] = {ENOSPC, EIO, EDQUOT, EFBIG, EROFS};
    return errors[fault % std::size(errors)];
}

const char* stepName(FileStoreStep step) {
    switch (step) {
    case FileStoreStep::CreateTemp: return "creating the new file";
    case FileStoreStep::OpenInPlace: return "opening the old file";
    case FileStoreStep::Write: return "a write";
    case FileStoreStep::Flush: return "the flush";
    case FileStoreStep::Replace: return "the replacement";
    }
    return "?";
}

struct StepTaken {
    FileStoreStep step;
    int rewrite;  // 1 to 5: which of the close's writes it belongs to
};

class FaultHookScope {
public:
    explicit FaultHookScope(FileStoreFaultHook hook) { SetFileStoreFaultHook(std::move(hook)); }
    ~FaultHookScope() { SetFileStoreFaultHook({}); }
    FaultHookScope(const FaultHookScope&) = delete;
    FaultHookScope& operator=(const FaultHookScope&) = delete;
};

std::optional<QByteArray> fileOnDisk(const WindowFixture& fixture) {
    QFile file(fixture.iniPath());
    if (!file.exists()) return std::nullopt;
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

std::optional<QByteArray> expectedFile(const Scenario& scenario, int writesDone) {
    if (writesDone == 0 && !scenario.hasFile) return std::nullopt;
    return QByteArray::fromStdString(scenario.after(writesDone));
}

QStringList namesIn(const WindowFixture& fixture) {
    return QDir(fixture.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

ino_t inodeOf(const WindowFixture& fixture) {
    struct stat st {};
    return ::stat(QFile::encodeName(fixture.iniPath()).constData(), &st) == 0 ? st.st_ino : 0;
}

QString show(const std::optional<QByteArray>& file) {
    if (!file) return "no file";
    if (file->size() > 400) return QString::number(file->size()) + " bytes";
    return QString::fromLatin1(file->toPercentEncoding(" =[];"));
}

QString firstDifference(const std::optional<QByteArray>& a, const std::optional<QByteArray>& b) {
    if (!a || !b) return {};
    qsizetype i = 0;
    while (i < a->size() && i < b->size() && a->at(i) == b->at(i)) ++i;
    return QString(" (first difference at byte %1)").arg(i);
}

// One window made over the scenario's file, closed with the given hook in place.
class ClosingWindow {
public:
    explicit ClosingWindow(const Scenario& scenario) {
        if (scenario.hasFile) fixture_.writeIni(QByteArray::fromStdString(scenario.after(0)));
        form_ = &fixture_.create(true);
        form_->SetLeft(kWindowAtClose.x());
        form_->SetTop(kWindowAtClose.y());
        form_->SetWidth(kWindowAtClose.width());
        form_->SetHeight(kWindowAtClose.height());
        inodeBefore_ = inodeOf(fixture_);
    }

    // Closes and says what is wrong with the outcome, if anything.
    QString close(const FileStoreFaultHook& hook, const std::optional<QByteArray>& expected,
                  bool fails) {
        boxes_.shown.clear();
        {
            FaultHookScope scope(hook);
            form_->Close();
        }
        QStringList problems;
        const std::vector<std::string> expectedErrors =
            fails ? std::vector<std::string>{ErrorBoxText(kCannotCreate)}
                  : std::vector<std::string>{};
        if (boxes_.errors() != expectedErrors || !boxes_.messages().empty())
            problems << QString("%1 boxes shown").arg(boxes_.shown.size());
        if (Application.Terminated() == fails)
            problems << (fails ? "the program was marked to end"
                               : "the program was not marked to end");
        if (!WidgetOf(*form_)->isVisible()) problems << "the window was hidden";
        if (const auto file = fileOnDisk(fixture_); file != expected)
            problems << "the file holds " + show(file) + ", expected " + show(expected) +
                            firstDifference(file, expected);
        const QStringList expectedNames =
            expected ? QStringList{TQMW260f1::kIniFileName} : QStringList{};
        if (namesIn(fixture_) != expectedNames)
            problems << "the directory holds " + namesIn(fixture_).join(", ");
        return problems.join("; ");
    }

    // Whether the old file is still the same file, never replaced by another.
    bool sameFileAsBefore() const { return inodeOf(fixture_) == inodeBefore_; }

private:
    WindowFixture fixture_;
    DialogRecorder boxes_;
    TQMW260f1* form_ = nullptr;
    ino_t inodeBefore_ = 0;
};

}  // namespace

class TestWriteFaults : public QObject {
    Q_OBJECT

private slots:
    void failingStepLeavesTheLastWholeFile_data();
    void failingStepLeavesTheLastWholeFile();
    void cleanupTestCase();

private:
    std::size_t faultsInjected_ = 0;
};

void TestWriteFaults::failingStepLeavesTheLastWholeFile_data() {
    QTest::addColumn<int>("scenario");
    QTest::addColumn<bool>("inPlace");
    for (std::size_t i = 0; i < scenarios().size(); ++i) {
        const std::string name = scenarios()[i].name;
        QTest::newRow((name + ", new file beside").c_str()) << int(i) << false;
        // Without a file there is nothing to rewrite in place.
        if (scenarios()[i].hasFile) QTest::newRow((name + ", in place").c_str()) << int(i) << true;
    }
}

void TestWriteFaults::failingStepLeavesTheLastWholeFile() {
    QFETCH(int, scenario);
    QFETCH(bool, inPlace);
    const Scenario& s = scenarios()[std::size_t(scenario)];
    const Way way = inPlace ? Way::InPlace : Way::NewFileBeside;

    std::vector<StepTaken> steps;
    {
        ClosingWindow window(s);
        int rewrite = 0;
        const QString problem = window.close(
            [&](FileStoreStep step) {
                if (step == FileStoreStep::CreateTemp) ++rewrite;
                steps.push_back({step, rewrite});
                return wayOfWriting(way, step);
            },
            expectedFile(s, 5), false);
        QVERIFY2(problem.isEmpty(), qPrintable("without a fault: " + problem));
        QCOMPARE(rewrite, 5);
        if (inPlace) QVERIFY2(window.sameFileAsBefore(), "the file was replaced, not rewritten");
    }

    for (std::size_t fault = 0; fault < steps.size(); ++fault) {
        const StepTaken failing = steps[fault];
        const QString where = QString("%1 of write %2 (step %3) failing with %4: ")
                                  .arg(stepName(failing.step))
                                  .arg(failing.rewrite)
                                  .arg(fault)
                                  .arg(strerror(injectedError(fault)));
        ClosingWindow window(s);
        std::size_t calls = 0;
        const QString problem = window.close(
            [&](FileStoreStep step) {
                return calls++ == fault ? injectedError(fault) : wayOfWriting(way, step);
            },
            expectedFile(s, failing.rewrite - 1), true);
        ++faultsInjected_;
        QVERIFY2(problem.isEmpty(), qPrintable(where + problem));
        QVERIFY2(calls == fault + 1, qPrintable(where + "the writes after it were not skipped"));
        if (inPlace)
            QVERIFY2(window.sameFileAsBefore(), qPrintable(where + "the file was replaced"));

        const QString again = window.close(
            [&](FileStoreStep step) { return wayOfWriting(way, step); }, expectedFile(s, 5), false);
        QVERIFY2(again.isEmpty(), qPrintable(where + "closing again: " + again));
    }
}

void TestWriteFaults::cleanupTestCase() {
    qInfo("%zu faults injected, each into a close of its own", faultsInjected_);
}

QTEST_MAIN(TestWriteFaults)
#include "test_write_faults.moc"
