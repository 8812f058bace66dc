// A soak of the real window. For a bounded time (QMW260_SOAK_SECONDS, 60 by default) clicks
// posted at random to its buttons arrive through the event loop and the animation's pumps: they
// start animation runs nested up to eight deep, draw between and inside them, and ask the window
// to close while runs go on. The pauses of the runs are cut to a tenth, the one difference from
// a real run.
//
// The soak is a series of episodes, each a window of its own with a drawing area and background
// colour of its own, that ends when a close request has been made and the runs have ended.
// After each the window must be at rest (no handler running, every run finished to its last
// step, every close having written the settings at once) and its surface must equal a replay
// of the recorded drawing commands, done pixel by pixel on a bitmap of its own. The animation
// leaves nothing behind, so the replay leaves it out; "Button5" is kept out as its triangles
// depend on the clock, and the opaque bars and the clear are pressed only while no run goes,
// since an opaque fill over a live square leaves marks by design.
#include "support/drawings.h"
#include "support/window_fixture.h"

#include <QMouseEvent>
#include <QTimer>

#include <chrono>
#include <map>
#include <random>
#include <thread>

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

enum class Command {
    SomeShapes,
    Lines1,
    Lines2,
    Fan,
    Bars,
    FastRun,
    SlowRun,
    Clear,
    Link,
    Quit,
    CloseBox
};

bool isRun(Command c) { return c == Command::FastRun || c == Command::SlowRun; }
bool isClose(Command c) { return c == Command::Quit || c == Command::CloseBox; }

// The button that gives the command; the close box has none.
TButton* buttonFor(TQMW260f1& f, Command c) {
    switch (c) {
    case Command::SomeShapes: return &buttonNamed(f, "buSomeShapes");
    case Command::Lines1: return &buttonNamed(f, "Button1");
    case Command::Lines2: return &buttonNamed(f, "Button2");
    case Command::Fan: return &buttonNamed(f, "Button3");
    case Command::Bars: return &buttonNamed(f, "Button4");
    case Command::FastRun: return &buttonNamed(f, "Button6");
    case Command::SlowRun: return &buttonNamed(f, "Button7");
    case Command::Clear: return &buttonNamed(f, "Button8");
    case Command::Link: return &buttonNamed(f, "buOnlineLink");
    case Command::Quit: return &buttonNamed(f, "buQuit");
    case Command::CloseBox: return nullptr;
    }
    return nullptr;
}

// ---- The replay -----------------------------------------------------------------------------

// What one drawing command leaves on a surface of the drawing area's size; the runs leave
// nothing, and the link and the closes draw nothing.
void replay(TBitmap& s, Command c, const drawings::Colours& colours) {
    using drawings::Press;
    static const std::map<Command, Press> drawingPresses = {
        {Command::SomeShapes, Press::SomeShapes}, {Command::Lines1, Press::Button1},
        {Command::Lines2, Press::Button2},        {Command::Fan, Press::Button3},
        {Command::Bars, Press::Button4},          {Command::Clear, Press::Clear},
    };
    if (const auto press = drawingPresses.find(c); press != drawingPresses.end())
        drawings::press(s, press->second, colours, s.Width(), s.Height());
}

// ---- Counting across the soak ---------------------------------------------------------------

struct Totals {
    int episodes = 0;
    long clicksPosted = 0;
    long commandsHandled = 0;
    long runs = 0;
    long pauses = 0;
    int deepestNesting = 0;
    int closes = 0;
    int closesDuringRuns = 0;
    long commandsAfterClose = 0;
};

// Every pause of a run, counted by its length and cut to a tenth.
class ShortPauses {
public:
    ShortPauses() {
        SetSleepHook([this](int32_t ms) {
            ++count[ms];
            std::this_thread::sleep_for(std::chrono::microseconds(100 * std::max(ms, 0)));
        });
    }
    ~ShortPauses() { SetSleepHook({}); }
    ShortPauses(const ShortPauses&) = delete;
    ShortPauses& operator=(const ShortPauses&) = delete;

    std::map<int32_t, long> count;
};

// ---- One episode ----------------------------------------------------------------------------

class Episode : public QObject {
public:
    struct Setup {
        int depthCap;           // runs nest no deeper than this
        Clock::time_point end;  // once reached (and the cap with it), the episode closes
    };

    Episode(WindowFixture& fixture, TQMW260f1& f, std::mt19937& random, Setup setup)
        : fixture_(fixture), f_(f), random_(random), setup_(setup) {
        for (Command c :
             {Command::SomeShapes, Command::Lines1, Command::Lines2, Command::Fan, Command::Bars,
              Command::FastRun, Command::SlowRun, Command::Clear, Command::Link, Command::Quit})
            recordClicksOf(*buttonFor(f, c), c);
        std::function<void()> formClose = f.OnClose;
        f.OnClose = [this, formClose] { closeAndCheckTheFile(formClose); };
        ticks_.setTimerType(Qt::PreciseTimer);
        ticks_.setInterval(1);
        connect(&ticks_, &QTimer::timeout, this, [this] { tick(); });
    }

    // Runs the program's event loop until the episode has closed; returns its exit status.
    int run() {
        ticks_.start();
        QTimer::singleShot(std::chrono::minutes(3), this, [this] { overran = true; });
        const int status = QCoreApplication::exec();
        ticks_.stop();
        return status;
    }

    std::vector<Command> clicked;  // the buttons clicked, in the order the clicks were posted
    std::vector<Command> handled;  // in the order their handlers started
    std::map<Command, int> started, finished;
    std::vector<std::string> closeProblems;
    int runsGoing = 0;
    int deepest = 0;
    int closes = 0;
    int closesDuringRuns = 0;
    long commandsAfterClose = 0;
    long clicksPosted = 0;
    bool overran = false;

private:
    void recordClicksOf(TButton& button, Command c) {
        std::function<void()> click = button.OnClick;
        button.OnClick = [this, c, click] {
            if (Application.Terminated()) ++commandsAfterClose;
            handled.push_back(c);
            ++started[c];
            if (isRun(c)) {
                --runsPosted_;
                deepest = std::max(deepest, ++runsGoing);
                if (runsGoing >= setup_.depthCap) reachedCap_ = true;
            }
            click();
            if (isRun(c)) --runsGoing;
            ++finished[c];
        };
    }

    // Each close must write the settings at once: the file is removed first, so that what is
    // there afterwards was written by this close.
    void closeAndCheckTheFile(const std::function<void()>& formClose) {
        ++closes;
        if (runsGoing > 0) ++closesDuringRuns;
        QFile::remove(fixture_.iniPath());
        formClose();
        const QByteArray expected =
            bytes(writtenByClose(f_.Width(), f_.Height(), f_.Left(), f_.Top(), f_.clBkg));
        if (fixture_.readIni() != expected)
            closeProblems.push_back("close " + std::to_string(closes) + " left " +
                                    fixture_.readIni().toStdString());
    }

    bool chance(int inTenThousand) {
        return std::uniform_int_distribution<int>(0, 9999)(random_) < inTenThousand;
    }

    void tick() {
        const bool timeUp = (Clock::now() >= setup_.end && reachedCap_) || overran;
        if (timeUp && !closeSent_) return post(chance(5000) ? Command::Quit : Command::CloseBox);
        const bool runsAllowed = !timeUp && runsGoing + runsPosted_ < setup_.depthCap &&
                                 (!Application.Terminated() || runsAfterClose_ < 2);
        const bool atRest = runsGoing == 0 && runsPosted_ == 0;
        if (reachedCap_ && runsGoing > 0 && !timeUp && chance(5))
            return post(chance(5000) ? Command::Quit : Command::CloseBox);
        if (chance(4000)) return;  // an idle moment
        // Weights of the commands that may be sent now.
        std::vector<std::pair<Command, int>> choices = {{Command::SomeShapes, 2},
                                                        {Command::Lines1, 2},
                                                        {Command::Lines2, 2},
                                                        {Command::Fan, 2},
                                                        {Command::Link, 1}};
        if (runsAllowed)
            choices.insert(choices.end(), {{Command::FastRun, 6}, {Command::SlowRun, 3}});
        if (atRest && !timeUp)
            choices.insert(choices.end(), {{Command::Bars, 2}, {Command::Clear, 1}});
        int total = 0;
        for (const auto& [c, weight] : choices) total += weight;
        int pick = std::uniform_int_distribution<int>(0, total - 1)(random_);
        for (const auto& [c, weight] : choices) {
            if (pick < weight) return post(c);
            pick -= weight;
        }
    }

    void post(Command c) {
        ++clicksPosted;
        if (isClose(c)) closeSent_ = true;
        if (isRun(c)) {
            ++runsPosted_;
            if (Application.Terminated()) ++runsAfterClose_;
        }
        if (c == Command::CloseBox) {
            // The close box: a close request queued to the window, handled at the next pump.
            QWidget* window = WidgetOf(f_);
            QMetaObject::invokeMethod(
                window, [window] { window->close(); }, Qt::QueuedConnection);
            return;
        }
        clicked.push_back(c);
        QWidget* button = WidgetOf(*buttonFor(f_, c));
        const QPointF middle = QRectF(button->rect()).center();
        const QPointF onScreen = button->mapToGlobal(middle);
        QCoreApplication::postEvent(
            button, new QMouseEvent(QEvent::MouseButtonPress, middle, onScreen, Qt::LeftButton,
                                    Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            button, new QMouseEvent(QEvent::MouseButtonRelease, middle, onScreen, Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier));
    }

    WindowFixture& fixture_;
    TQMW260f1& f_;
    std::mt19937& random_;
    Setup setup_;
    QTimer ticks_;
    int runsPosted_ = 0;  // posted, not yet started
    int runsAfterClose_ = 0;
    bool reachedCap_ = false;
    bool closeSent_ = false;
};

int soakSeconds() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("QMW260_SOAK_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 60;
}

}  // namespace

class TestSoak : public QObject {
    Q_OBJECT

private slots:
    void randomClicksAndNestedRunsLeaveTheReplayedSurface();

private:
    void runEpisode(std::mt19937& random, int depthCap, Clock::time_point end, Totals& totals);
};

void TestSoak::runEpisode(std::mt19937& random, int depthCap, Clock::time_point end,
                          Totals& totals) {
    WindowFixture fixture;
    const int width = std::uniform_int_distribution<int>(60, 400)(random);
    const int height = std::uniform_int_distribution<int>(40, 300)(random);
    const TGraphicsColor bkg = std::uniform_int_distribution<TGraphicsColor>(0, 0xFFFFFF)(random);
    fixture.writeIni("[DrawingArea]\r\nWidth=" + QByteArray::number(width) +
                     "\r\nHeight=" + QByteArray::number(height) +
                     "\r\n[Colors]\r\nBackGroundOfGraph=" + QByteArray::number(bkg) + "\r\n");
    DialogRecorder boxes;
    ShortPauses pauses;
    TQMW260f1& f = fixture.create(true);
    QCOMPARE(f.clBkg, bkg);
    Episode episode(fixture, f, random, {depthCap, end});

    const int status = episode.run();
    const QByteArray where = "episode " + QByteArray::number(totals.episodes + 1) + ": ";
    QCOMPARE(status, 0);
    QVERIFY2(!episode.overran, where + "did not end within its time");
    QCOMPARE(Application.HandlerDepth(), 0);
    QCOMPARE(episode.runsGoing, 0);
    QVERIFY2(episode.started == episode.finished, where + "a handler did not finish");
    // Every click was handled once, in the order posted, but those still queued at the end.
    QVERIFY(episode.handled.size() <= episode.clicked.size());
    QVERIFY2(std::equal(episode.handled.begin(), episode.handled.end(), episode.clicked.begin()),
             where + "clicks were lost, repeated or reordered");
    // Every run ran to its last step: 272 pauses of 10 ms for a fast one, 30 of 90 for a slow.
    for (const auto& [ms, times] : pauses.count)
        QVERIFY2(ms == 10 || ms == 90, where + "a pause of " + QByteArray::number(ms) + " ms");
    QCOMPARE(pauses.count[10], 272L * episode.started[Command::FastRun]);
    QCOMPARE(pauses.count[90], 30L * episode.started[Command::SlowRun]);
    QVERIFY(Application.Terminated());
    QVERIFY(WidgetOf(f)->isVisible());  // nothing is hidden before the program ends
    QVERIFY(episode.closes >= 1);
    if (!episode.closeProblems.empty()) QFAIL(where + episode.closeProblems.front().c_str());
    QVERIFY(boxes.errors().empty());
    QCOMPARE(boxes.messages(),
             std::vector<std::string>(std::size_t(episode.started[Command::Link]), kLinkMessage));

    auto expected = reference::solidSurface(width, height, reference::kWhite);
    const drawings::Colours colours{f.clBkg,   f.clPnt0,  f.clPnt1, f.clPnt2,
                                    f.clLine0, f.clLine1, f.clLine2};
    for (const Command c : episode.handled) replay(*expected, c, colours);
    COMPARE_SURFACES(*f.Image1.Picture(), *expected);

    ++totals.episodes;
    totals.clicksPosted += episode.clicksPosted;
    totals.commandsHandled += long(episode.handled.size());
    totals.runs += episode.started[Command::FastRun] + episode.started[Command::SlowRun];
    totals.pauses += pauses.count[10] + pauses.count[90];
    totals.deepestNesting = std::max(totals.deepestNesting, episode.deepest);
    totals.closes += episode.closes;
    totals.closesDuringRuns += episode.closesDuringRuns;
    totals.commandsAfterClose += episode.commandsAfterClose;
}

void TestSoak::randomClicksAndNestedRunsLeaveTheReplayedSurface() {
    const int seconds = soakSeconds();
    const unsigned seed = std::random_device{}();
    qInfo("soak of %d s, seed %u", seconds, seed);
    std::mt19937 random(seed);
    const Clock::time_point begin = Clock::now();
    const Clock::time_point end = begin + std::chrono::seconds(seconds);
    Totals totals;
    do {
        // The first episode goes to the deepest nesting; the others to a depth of their own.
        const int depthCap =
            totals.episodes == 0 ? 8 : std::uniform_int_distribution<int>(1, 8)(random);
        runEpisode(random, depthCap, end, totals);
        if (QTest::currentTestFailed()) return;
    } while (Clock::now() < end);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin);

    qInfo(
        "%d episodes in %.1f s: %ld clicks posted, %ld commands handled, %ld runs with %ld "
        "pauses, nesting up to %d deep, %d closes (%d during runs), %ld commands after a close",
        totals.episodes, double(took.count()) / 1000, totals.clicksPosted, totals.commandsHandled,
        totals.runs, totals.pauses, totals.deepestNesting, totals.closes, totals.closesDuringRuns,
        totals.commandsAfterClose);
    QCOMPARE(totals.deepestNesting, 8);
    QVERIFY(totals.closesDuringRuns >= 1);
    QVERIFY(totals.commandsAfterClose >= 1);  // the window stayed usable after a close
}

QTEST_MAIN(TestSoak)
#include "test_soak.moc"
