// The ring animation through the real event pump: what each step shows, how many steps a run
// takes, its warnings and range errors, nested runs started by clicks that arrive during the
// pauses, the buttons it greys, and a close request in the middle of a run.
#include "support/drawings.h"
#include "support/window_fixture.h"

#include <QEventLoop>
#include <QTimer>

#include <deque>
#include <functional>

using namespace platform;
using reference::kWhite;

namespace {

TBitmap& surfaceOf(TQMW260f1& f) { return *f.Image1.Picture(); }


// Counts the pumps of a run: an event the probe posts to itself is delivered by the next pump,
// and the probe posts the next one only once its own delivery is over, so every pump delivers
// exactly one. Started once, right before the run, so that no other event loop sees it.
class PumpProbe : public QObject {
public:
    using OnPump = std::function<void(int pump)>;
    explicit PumpProbe(OnPump onPump = {}) : onPump_(std::move(onPump)) {}

    void start() {
        active_ = true;
        post();
    }
    void stop() { active_ = false; }
    int pumps() const { return pumps_; }

protected:
    void customEvent(QEvent*) override {
        if (!active_) return;
        // A counter that wraps round would keep a run going for ever.
        if (++pumps_ > kRunaway) qFatal("more than %d pumps: the run does not end", kRunaway);
        if (onPump_) onPump_(pumps_);
        if (active_) post();
    }

private:
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

    static constexpr int kRunaway = 5000;  // far beyond the 272 steps of the longest run

    OnPump onPump_;
    bool active_ = false;
    int pumps_ = 0;
};

// How many steps of each phase a run takes: the fill phase only draws, the steady phase draws
// one square and erases the oldest, the drain phase only erases.
struct Plan {
    int fill = 0;
    int steady = 0;
    int drain = 0;
    int total() const { return fill + steady + drain; }
};

// Follows a run pump by pump. What changed since the previous pump must be exactly the squares
// that step draws and erases: the oldest square still showing comes off (known from when it
// went on), and what is left of the change must be one whole 9 x 9 outline. The surface is made
// larger than the drawing area by a square's reach, so that every square shows its last pixel.
class RingObserver {
public:
    RingObserver(TQMW260f1& f, Plan plan)
        : form_(f), plan_(plan), previous_(copyOf(surfaceOf(f))) {}

    void observe(int pump) {
        if (!problem_.empty()) return;
        auto change = reference::differenceOf(surfaceOf(form_), *previous_);
        previous_ = copyOf(surfaceOf(form_));
        const int step = pump - 1;
        if (step >= plan_.total()) return fail(pump, "more steps than planned");
        if (step >= plan_.fill) {
            if (showing_.empty()) return fail(pump, "nothing left to erase");
            const reference::FoundFigure oldest = showing_.front();
            showing_.pop_front();
            reference::xorSquare(*change, oldest.centre.x, oldest.centre.y, 4, oldest.pen);
        }
        const auto drawn = reference::peelSquares(*change, 4);
        const std::size_t expected = step < plan_.fill + plan_.steady ? 1 : 0;
        if (drawn.size() != expected)
            return fail(pump, std::to_string(drawn.size()) + " new squares, not " +
                                  std::to_string(expected));
        if (expected == 0) return;
        const reference::Point c = drawn[0].centre;
        if (c.x < 0 || c.y < 0 || c.x >= form_.iImageWidth || c.y >= form_.iImageHeight)
            return fail(pump, "a square centred off the drawing area");
        // A slot is drawn again 17 squares later, after it was given a new place and colour.
        if (drawnSoFar_.size() >= 17 && drawnSoFar_[drawnSoFar_.size() - 17] == drawn[0])
            return fail(pump, "a slot drawn again without new numbers");
        showing_.push_back(drawn[0]);
        drawnSoFar_.push_back(drawn[0]);
    }

    std::size_t showing() const { return showing_.size(); }
    const std::string& problem() const { return problem_; }

private:
    void fail(int pump, const std::string& what) {
        problem_ = "pump " + std::to_string(pump) + ": " + what;
    }

    TQMW260f1& form_;
    Plan plan_;
    std::unique_ptr<TBitmap> previous_;
    std::deque<reference::FoundFigure> showing_;
    std::vector<reference::FoundFigure> drawnSoFar_;
    std::string problem_;
};

// A window with room for every square's last pixel and the first trial lines on it.
TQMW260f1& createForRing(WindowFixture& fixture) {
    TQMW260f1& f = fixture.create();
    f.Image1.SetPicture(reference::solidSurface(300 + 4, 200 + 4, kWhite));
    click(f.Button1);
    return f;
}

std::unique_ptr<TBitmap> whiteWithFirstTrialLines() {
    auto expected = reference::solidSurface(300, 200, kWhite);
    drawings::press(*expected, drawings::Press::Button1, {}, 300, 200);
    return expected;
}

// Records the boxes with the pump count at which each was shown.
class CountingDialogRecorder {
public:
    explicit CountingDialogRecorder(const PumpProbe& probe) {
        SetDialogHook([this, &probe](const TDialogRecord& record) {
            shown.push_back(record);
            pumpsWhenShown.push_back(probe.pumps());
            return mrOk;
        });
    }
    ~CountingDialogRecorder() { SetDialogHook({}); }
    CountingDialogRecorder(const CountingDialogRecorder&) = delete;
    CountingDialogRecorder& operator=(const CountingDialogRecorder&) = delete;

    std::vector<TDialogRecord> shown;
    std::vector<int> pumpsWhenShown;
};

}  // namespace

class TestAnimation : public QObject {
    Q_OBJECT

private slots:
    void everyStepDrawsOneAndErasesTheOldest_data();
    void everyStepDrawsOneAndErasesTheOldest();
    void tooManyAtOnceWarnsAndStopsAtTheRingsEnd_data();
    void tooManyAtOnceWarnsAndStopsAtTheRingsEnd();
    void fastRunByClickRestoresSurfaceAndGreysBarsAndClear();
    void nestedRunsFreezeOuterSquaresUntilTheInnerEnds();
    void nestedRunEndingInErrorKeepsBarsAndClearGreyed();
    void button1DuringRunLeavesItsLinesAndNoSquares();
    void closeDuringRunWritesAtOnceAndEndsAfterTheRun();
};

void TestAnimation::everyStepDrawsOneAndErasesTheOldest_data() {
    QTest::addColumn<int>("pause");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("atOnce");
    QTest::addColumn<int>("steady");
    QTest::newRow("fast form: 8-bit counter stops after 255") << 0 << 255 << 15 << 240;
    QTest::newRow("slow form") << 0 << 25 << 3 << 22;
    QTest::newRow("pause 10, last 10, S 15: no steady phase") << 10 << 10 << 15 << 0;
    QTest::newRow("last just above S: one steady step") << 0 << 16 << 15 << 1;
    QTest::newRow("last equal to S: no steady phase") << 0 << 15 << 15 << 0;
    QTest::newRow("S 0 up to 255") << 0 << 255 << 0 << 255;
    QTest::newRow("S 0, last 0") << 0 << 0 << 0 << 0;
}

void TestAnimation::everyStepDrawsOneAndErasesTheOldest() {
    QFETCH(int, pause);
    QFETCH(int, last);
    QFETCH(int, atOnce);
    QFETCH(int, steady);
    WindowFixture fixture;
    DialogRecorder boxes;
    TQMW260f1& f = createForRing(fixture);
    const auto before = copyOf(surfaceOf(f));
    f.Image1.Canvas().Pen = {pmCopy, 0x000000};
    const Plan plan{atOnce + 1, steady, atOnce + 1};
    RingObserver observer(f, plan);
    std::size_t mostShowing = 0;
    PumpProbe probe([&](int pump) {
        observer.observe(pump);
        mostShowing = std::max(mostShowing, observer.showing());
    });

    probe.start();
    const bool completed =
        Application.RunHandler([&] { f.RandomlyPlacedShapes2(pause, last, atOnce); });
    probe.stop();
    QVERIFY(completed);
    QVERIFY2(observer.problem().empty(), observer.problem().c_str());
    QCOMPARE(probe.pumps(), plan.total());
    QCOMPARE(mostShowing, std::size_t(atOnce + 1));
    QCOMPARE(observer.showing(), std::size_t{0});
    COMPARE_SURFACES(surfaceOf(f), *before);
    QCOMPARE(f.Image1.Canvas().Pen.Mode, pmXor);
    QVERIFY(boxes.shown.empty());
}

void TestAnimation::tooManyAtOnceWarnsAndStopsAtTheRingsEnd_data() {
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("atOnce");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<bool>("rangeError");
    QTest::addColumn<int>("drain");
    const QString notBelow = "bHowManyShowAtOnce must not be >= kLastIndex";
    const QString flaw = "Prmg flaw: 17a30: Can't work with that conditon";
    QTest::newRow("S 16 reaching the steady phase")
        << 255 << 16 << QStringList{notBelow} << true << 0;
    QTest::newRow("S 16 without a steady phase")
        << 10 << 16 << QStringList{notBelow} << false << 17;
    QTest::newRow("S 17") << 255 << 17 << QStringList{notBelow, flaw} << true << 0;
    QTest::newRow("S 255") << 255 << 255 << QStringList{notBelow, flaw} << true << 0;
}

// The ring holds 17 squares: all 17 go on, and the 18th slot is a range error that ends the
// handler and leaves them standing.
void TestAnimation::tooManyAtOnceWarnsAndStopsAtTheRingsEnd() {
    QFETCH(int, last);
    QFETCH(int, atOnce);
    QFETCH(QStringList, warnings);
    QFETCH(bool, rangeError);
    QFETCH(int, drain);
    WindowFixture fixture;
    TQMW260f1& f = createForRing(fixture);
    const auto before = copyOf(surfaceOf(f));
    const Plan plan{17, 0, drain};
    RingObserver observer(f, plan);
    PumpProbe probe([&](int pump) { observer.observe(pump); });
    CountingDialogRecorder boxes(probe);

    probe.start();
    const bool completed =
        Application.RunHandler([&] { f.RandomlyPlacedShapes2(0, last, atOnce); });
    probe.stop();
    QVERIFY2(observer.problem().empty(), observer.problem().c_str());
    QCOMPARE(probe.pumps(), plan.total());
    QCOMPARE(completed, !rangeError);
    QStringList expected = warnings;
    if (rangeError) expected << QString::fromStdString(ErrorBoxText("Range check error"));
    QStringList texts;
    for (const TDialogRecord& r : boxes.shown) {
        texts << QString::fromStdString(r.text);
        QCOMPARE(r.caption, std::string("QMW260"));
    }
    QCOMPARE(texts, expected);
    for (int i = 0; i < warnings.size(); ++i) {
        QCOMPARE(boxes.shown[i].kind, TDialogRecord::Message);
        QCOMPARE(boxes.pumpsWhenShown[i], 0);  // before the first square
    }
    QCOMPARE(observer.showing(), std::size_t(rangeError ? 17 : 0));
    QCOMPARE(surfaceOf(f) == *before, !rangeError);
}

// One real run of "Button6-fast", with clicks on the greyed buttons arriving during its pauses.
void TestAnimation::fastRunByClickRestoresSurfaceAndGreysBarsAndClear() {
    WindowFixture fixture;
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create(true);
    click(f.Button4);
    click(f.Button1);
    click(f.buSomeShapes);
    const auto before = copyOf(surfaceOf(f));
    bool greyedAtEveryPump = true;
    int pumpsShowingSquares = 0;
    PumpProbe probe([&](int) {
        greyedAtEveryPump = greyedAtEveryPump && !f.Button4.Enabled() && !f.Button8.Enabled();
        if (!(surfaceOf(f) == *before)) ++pumpsShowingSquares;
    });
    std::vector<int> depthAtClicks;
    QObject timers;  // ends any timer still pending when the test returns
    for (TButton* greyed : {&f.Button4, &f.Button8})
        QTimer::singleShot(greyed == &f.Button4 ? 300 : 600, &timers, [&, greyed] {
            depthAtClicks.push_back(Application.HandlerDepth());
            click(*greyed);
        });

    probe.start();
    click(f.Button6);
    probe.stop();
    QCOMPARE(probe.pumps(), 272);
    QVERIFY(greyedAtEveryPump);
    QCOMPARE(pumpsShowingSquares, 271);  // all but the last, which follows the last erase
    QCOMPARE(depthAtClicks, (std::vector<int>{1, 1}));
    QVERIFY(f.Button4.Enabled());
    QVERIFY(f.Button8.Enabled());
    COMPARE_SURFACES(surfaceOf(f), *before);
    QVERIFY(boxes.shown.empty());
}

// Three presses of "Button6-fast", each arriving while the run before it pauses. While an inner
// run goes, the outer ones wait in their pump, so their squares stay exactly where they were.
// Once an inner run has ended, "Button4" and "Clear Drawing Area" stay greyed while the outer
// ones go on: clicks on them then change nothing.
void TestAnimation::nestedRunsFreezeOuterSquaresUntilTheInnerEnds() {
    WindowFixture fixture;
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create(true);
    click(f.Button1);
    const auto start = copyOf(surfaceOf(f));
    struct Level {
        int depthBefore = -1, depthAfter = -1;
        bool outerSquaresShowing = false, unchangedByInnerRun = false, greyedAfter = false;
        bool unchangedByGreyedClicks = false;
    } second, third;
    int depthInInnermost = -1;
    bool greyedInInnermost = false;

    const auto pressDuringRun = [&](Level& level, const std::function<void()>& scheduleDeeper) {
        level.depthBefore = Application.HandlerDepth();
        const auto before = copyOf(surfaceOf(f));
        level.outerSquaresShowing = !(*before == *start);
        if (scheduleDeeper) scheduleDeeper();
        click(f.Button6);
        level.unchangedByInnerRun = surfaceOf(f) == *before;
        level.depthAfter = Application.HandlerDepth();
        level.greyedAfter = !f.Button4.Enabled() && !f.Button8.Enabled();
        click(f.Button4);
        click(f.Button8);
        level.unchangedByGreyedClicks = surfaceOf(f) == *before;
    };
    QObject timers;  // ends any timer still pending when the test returns
    QTimer::singleShot(200, &timers, [&] {
        pressDuringRun(second, [&] {
            QTimer::singleShot(200, &timers, [&] {
                pressDuringRun(third, [&] {
                    QTimer::singleShot(100, &timers, [&] {
                        depthInInnermost = Application.HandlerDepth();
                        greyedInInnermost = !f.Button4.Enabled() && !f.Button8.Enabled();
                    });
                });
            });
        });
    });

    click(f.Button6);
    QCOMPARE(second.depthBefore, 1);
    QCOMPARE(third.depthBefore, 2);
    QCOMPARE(depthInInnermost, 3);
    QVERIFY(greyedInInnermost);
    for (const Level* level : {&third, &second}) {
        QVERIFY(level->outerSquaresShowing);
        QVERIFY(level->unchangedByInnerRun);
        QVERIFY(level->greyedAfter);  // an outer run still has its squares on the surface
        QVERIFY(level->unchangedByGreyedClicks);
    }
    QCOMPARE(third.depthAfter, 2);
    QCOMPARE(second.depthAfter, 1);
    QCOMPARE(Application.HandlerDepth(), 0);
    QVERIFY(f.Button4.Enabled());
    QVERIFY(f.Button8.Enabled());
    COMPARE_SURFACES(surfaceOf(f), *start);
    QVERIFY(boxes.shown.empty());
}

// A nested run that ends in an error (here: the drawing surface is gone when it starts) leaves
// the two buttons greyed for the outer run, which goes on with its squares on the surface.
void TestAnimation::nestedRunEndingInErrorKeepsBarsAndClearGreyed() {
    WindowFixture fixture;
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create(true);
    click(f.Button1);
    const auto start = copyOf(surfaceOf(f));
    bool innerRan = false, greyedAfterError = false, unchangedByGreyedClicks = false;
    QObject timers;  // ends any timer still pending when the test returns
    QTimer::singleShot(300, &timers, [&] {
        auto surface = copyOf(surfaceOf(f));
        const auto before = copyOf(*surface);
        f.Image1.SetPicture(nullptr);
        click(f.Button6);
        f.Image1.SetPicture(std::move(surface));
        innerRan = true;
        greyedAfterError = !f.Button4.Enabled() && !f.Button8.Enabled();
        click(f.Button4);
        click(f.Button8);
        unchangedByGreyedClicks = surfaceOf(f) == *before;
    });

    click(f.Button6);
    QVERIFY(innerRan);
    QCOMPARE(boxes.errors(), std::vector<std::string>{ErrorBoxText("Object reference is Nil")});
    QVERIFY(greyedAfterError);
    QVERIFY(unchangedByGreyedClicks);
    QVERIFY(f.Button4.Enabled());
    QVERIFY(f.Button8.Enabled());
    COMPARE_SURFACES(surfaceOf(f), *start);
}

void TestAnimation::button1DuringRunLeavesItsLinesAndNoSquares() {
    WindowFixture fixture;
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create();
    int pumps = 0;
    int pumpAtClick = -1;
    QObject timers;  // ends any timer still pending when the test returns
    PumpProbe probe([&](int pump) {
        pumps = pump;
        if (pump == 100)
            QTimer::singleShot(0, &timers, [&] {
                pumpAtClick = pumps;
                click(f.Button1);
            });
    });

    probe.start();
    QVERIFY(Application.RunHandler([&] { f.RandomlyPlacedShapes2(0, 255, 15); }));
    probe.stop();
    QVERIFY2(pumpAtClick >= 100 && pumpAtClick < 272, qPrintable(QString::number(pumpAtClick)));
    COMPARE_SURFACES(surfaceOf(f), *whiteWithFirstTrialLines());
    QVERIFY(boxes.shown.empty());
}

// The close box in the middle of a run: the settings are written at once, the run goes on in
// the still usable window, and the event loop ends only once the run's handler has returned.
void TestAnimation::closeDuringRunWritesAtOnceAndEndsAfterTheRun() {
    WindowFixture fixture;
    DialogRecorder boxes;
    TQMW260f1& f = fixture.create(true);
    QEventLoop loop;  // stands for the program's event loop, which a close tells to stop
    QByteArray fileAtClose = "not closed";
    bool terminatedAtClose = false, usableAfterClose = true, loopStoppedWithHandler = false;
    int pumpsAfterClose = 0;
    PumpProbe probe([&](int pump) {
        if (pump == 100) {
            WidgetOf(f)->close();
            fileAtClose = fixture.readIni();
            terminatedAtClose = Application.Terminated();
        } else if (pump > 100) {
            ++pumpsAfterClose;
            usableAfterClose = usableAfterClose && WidgetOf(f)->isVisible() && loop.isRunning();
        }
        if (pump == 150) click(f.Button1);
    });
    bool loopRanPastHandler = false;
    QObject timers;  // ends any timer still pending when the test returns
    QTimer::singleShot(0, &timers, [&] {
        probe.start();
        Application.RunHandler([&] { f.RandomlyPlacedShapes2(0, 255, 15); });
        probe.stop();
        loopStoppedWithHandler = !loop.isRunning();
    });
    QTimer::singleShot(10000, &timers, [&] {
        loopRanPastHandler = true;
        loop.exit(1);
    });
    const int status = loop.exec();

    QCOMPARE(status, 0);
    QVERIFY(!loopRanPastHandler);
    QCOMPARE(fileAtClose, bytes(kFileAfterFirstRun));
    QVERIFY(terminatedAtClose);
    QCOMPARE(pumpsAfterClose, 272 - 100);
    QVERIFY(usableAfterClose);
    QVERIFY(loopStoppedWithHandler);
    QCOMPARE(Application.HandlerDepth(), 0);
    COMPARE_SURFACES(surfaceOf(f), *whiteWithFirstTrialLines());
    QVERIFY(boxes.shown.empty());
}

QTEST_MAIN(TestAnimation)
#include "test_animation.moc"
