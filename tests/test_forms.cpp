// The rules of the window layer that every backend shares, on a window system that exists only
// in memory: the one error rule for handlers, the close that waits for the outermost handler,
// activation once, the tab order, what gets repainted, the position where the window system
// cannot tell it, the scale rule: the design's pixels at the screen's scale and the text's, and
// the text box's lines as the text of a window system's text box.
#include "support/fake_toolkit.h"

#include "platform/clipbrd.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/sysutils.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::backend {
std::unique_ptr<Toolkit> MakeToolkit() { return std::make_unique<fake::Toolkit>(); }
}  // namespace platform::backend

namespace platform {
void PrintTo(const TBounds& b, std::ostream* out) {
    *out << "{" << b.Left << ", " << b.Top << ", " << b.Width << ", " << b.Height << "}";
}
}  // namespace platform

namespace {

using namespace platform;
using fake::world;

class TestForm : public TForm {
public:
    TButton First{*this};
    TButton Second{*this};
    TImage Picture{*this};
    TMemo Notes{*this};
    TButton Third{*this};
};

// Gives the image a new picture of that size.
void givePicture(TImage& image, int32_t width, int32_t height) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(width, height);
    image.SetPicture(std::move(bitmap));
}

class WindowLayer : public ::testing::Test {
protected:
    void SetUp() override {
        world() = {};
        Application.Initialize();
        Application.CreateForm(form);
    }
    void TearDown() override { Application.ReleaseForms(); }

    // Queues what the user does, for the next pump or turn of the event loop.
    static void later(std::function<void()> event) { world().events.push_back(std::move(event)); }
    void clickLater(TButton& button) {
        later([&button] { fake::buttonOf(button).Click(); });
    }

    TestForm* form = nullptr;
};

// --- The error rule ---------------------------------------------------------------------------

struct EscapingError {
    const char* name;
    std::function<void()> raise;
    std::string boxText;
};

// Names the case in the test's name and messages, instead of dumping its bytes.
void PrintTo(const EscapingError& error, std::ostream* out) { *out << error.name; }

std::string withChoices(const std::string& first) {
    return first + "\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.";
}

class ErrorRule : public WindowLayer, public ::testing::WithParamInterface<EscapingError> {};

TEST_P(ErrorRule, AbandonsTheHandlerShowsTheBoxAndCarriesOn) {
    bool restRan = false;
    const bool completed = Application.RunHandler([&] {
        GetParam().raise();
        restRan = true;
    });
    EXPECT_FALSE(completed);
    EXPECT_FALSE(restRan);
    ASSERT_EQ(world().boxes.size(), 1u);
    EXPECT_EQ(world().boxes[0].first, backend::BoxKind::Error);
    EXPECT_EQ(world().boxes[0].second, GetParam().boxText);
    EXPECT_EQ(Application.HandlerDepth(), 0);
    EXPECT_TRUE(Application.RunHandler([] {}));  // the next handler runs as usual
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorRule,
    ::testing::Values(
        EscapingError{"ProgramError", [] { throw ERangeError(); }, withChoices("Range check error.")},
        EscapingError{"EndsInFullStop", [] { throw std::runtime_error("Disk full."); },
                      withChoices("Disk full.")},
        EscapingError{"EmptyMessage", [] { throw std::runtime_error(""); }, withChoices(".")},
        EscapingError{"OutOfMemory", [] { throw std::bad_alloc(); }, withChoices("Out of memory.")},
        EscapingError{"NotAnException", [] { throw 42; }, withChoices("Unknown error.")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowLayer, ClickHandlersRunUnderTheRuleAndNestInsideAPump) {
    std::vector<int> depths;
    form->Second.OnClick = [&] {
        depths.push_back(Application.HandlerDepth());
        throw ENilReference();
    };
    form->First.OnClick = [&] {
        depths.push_back(Application.HandlerDepth());
        clickLater(form->Second);
        Application.ProcessMessages();
        depths.push_back(Application.HandlerDepth());
    };
    fake::buttonOf(form->First).Click();
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 1}));
    ASSERT_EQ(world().boxes.size(), 1u);
    EXPECT_EQ(world().boxes[0].second, withChoices("Object reference is Nil."));
    EXPECT_EQ(Application.HandlerDepth(), 0);
}

TEST_F(WindowLayer, DisabledButtonRunsNoHandler) {
    int clicks = 0;
    form->First.OnClick = [&] { ++clicks; };
    form->First.SetEnabled(false);
    fake::buttonOf(form->First).Click();
    form->First.SetEnabled(true);
    fake::buttonOf(form->First).Click();
    EXPECT_EQ(clicks, 1);
}

#if GTEST_HAS_DEATH_TEST
TEST_F(WindowLayer, CancelInTheErrorBoxEndsAtOnceWithoutTheClosingHandler) {
    EXPECT_EXIT(
        {
            world().boxAnswer = mrCancel;
            form->OnClose = [] { std::fputs("closing handler ran", stderr); };
            Application.RunHandler([] { throw ERangeError(); });
            std::fputs("handler returned", stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "^$");
}
#endif

// --- Closing ----------------------------------------------------------------------------------

TEST_F(WindowLayer, CloseWithNoHandlerRunningEndsTheLoopAtOnce) {
    int closes = 0;
    form->OnClose = [&] { ++closes; };
    fake::windowOf(*form).CloseBox();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Application.Terminated());
    EXPECT_EQ(world().depthsAtQuit, std::vector<int>{0});
}

// The close box while a handler pumps events, as the animation does: the closing handler runs
// at once, every time, but the loop is told to end only when the outermost handler is done.
TEST_F(WindowLayer, CloseDuringAPumpingHandlerEndsTheLoopOnlyAfterIt) {
    std::vector<std::string> log;
    form->OnClose = [&] { log.push_back("closing at depth " + std::to_string(Application.HandlerDepth())); };
    form->First.OnClick = [&] {
        later([&] { fake::windowOf(*form).CloseBox(); });
        Application.ProcessMessages();
        log.push_back(Application.Terminated() ? "marked to end" : "not marked");
        later([&] { form->Close(); });
        Application.ProcessMessages();
        log.push_back("handler ends");
        later([&] { log.push_back("the loop ran on after the handler"); });
    };
    clickLater(form->First);
    Application.Run();  // releases the window on the way out
    form = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"closing at depth 2", "marked to end",
                                             "closing at depth 2", "handler ends"}));
    EXPECT_EQ(world().depthsAtQuit, std::vector<int>{0});
}

TEST_F(WindowLayer, FailedClosingHandlerKeepsTheProgramGoing) {
    int attempts = 0;
    form->OnClose = [&] {
        if (++attempts == 1) throw EFCreateError("QMW260ini.txt");
    };
    form->Close();
    EXPECT_FALSE(Application.Terminated());
    EXPECT_TRUE(world().depthsAtQuit.empty());
    ASSERT_EQ(world().boxes.size(), 1u);
    EXPECT_EQ(world().boxes[0].second, withChoices("Unable to create file \"QMW260ini.txt\"."));
    form->Close();
    EXPECT_TRUE(Application.Terminated());
}

TEST_F(WindowLayer, RunShowsTheMainWindowAndEndsWhenItCloses) {
    bool shownWhenLoopRan = false;
    later([&] {
        shownWhenLoopRan = form->Visible();
        form->Close();
    });
    Application.Run();  // releases the window on the way out
    form = nullptr;
    EXPECT_TRUE(shownWhenLoopRan);
}

TEST_F(WindowLayer, RunStartsNoLoopWhenCreationEndedTheProgram) {
    form->Close();  // as a creation handler might
    bool loopRan = false;
    later([&] { loopRan = true; });
    Application.Run();
    form = nullptr;
    EXPECT_FALSE(loopRan);
}

// --- Ending from outside ----------------------------------------------------------------------

#if GTEST_HAS_DEATH_TEST
// Where the program is when the world outside asks it to end; each arranges for the request to
// come there, and returns only if the program went on.
struct Whereabouts {
    const char* name;
    std::function<void(TestForm&)> requestThere;
    int depth;  // the handler depth at which the closing handler then runs
};

void PrintTo(const Whereabouts& w, std::ostream* out) { *out << w.name; }

void requestEnd() { Application.EndFromOutside(); }

// A handler that starts itself again from inside its pump until it runs three deep, as three
// nested animations do, the innermost pump then bringing the request.
void runNested(TestForm& form, int runs) {
    form.First.OnClick = [&form, runs] {
        if (Application.HandlerDepth() < runs)
            world().events.push_back([&form] { fake::buttonOf(form.First).Click(); });
        else
            world().events.push_back(requestEnd);
        Application.ProcessMessages();
    };
    fake::buttonOf(form.First).Click();
}

const Whereabouts kWhereabouts[] = {
    {"Idle", [](TestForm&) { requestEnd(); }, 1},
    {"MessageBoxOpen",
     [](TestForm&) {
         world().whileABoxShows = requestEnd;
         Application.RunHandler([] { ShowMessage("Hello"); });
     },
     2},
    {"ErrorBoxOpen",
     [](TestForm&) {
         world().whileABoxShows = requestEnd;
         Application.RunHandler([] { throw ERangeError(); });
     },
     2},
    {"ThreeNestedRuns", [](TestForm& form) { runNested(form, 3); }, 4},
};

class EndingFromOutside : public WindowLayer, public ::testing::WithParamInterface<Whereabouts> {};

// The closing handler runs there and then, and the program ends with it: nothing after the
// request runs, neither the rest of the handlers nor the box's answer.
TEST_P(EndingFromOutside, RunsTheClosingHandlerThereAndEndsAtOnce) {
    EXPECT_EXIT(
        {
            form->OnClose = [] {
                std::fprintf(stderr, "closing at depth %d", Application.HandlerDepth());
            };
            GetParam().requestThere(*form);
            std::fputs(", then the program went on", stderr);
            std::exit(2);
        },
        ::testing::ExitedWithCode(0),
        "^closing at depth " + std::to_string(GetParam().depth) + "$");
}

INSTANTIATE_TEST_SUITE_P(Whereabouts, EndingFromOutside, ::testing::ValuesIn(kWhereabouts),
                         [](const auto& info) { return std::string(info.param.name); });

// A closing handler that fails is told on standard error, with the system's reason where
// there is one, never in a box, and the status says so.
TEST_F(WindowLayer, FailedClosingHandlerWhileEndingFromOutsideIsToldOnStandardError) {
    struct Case {
        std::function<void()> fail;
        std::string told;
    };
    const Case cases[] = {
        {[] { throw EFCreateError("QMW260ini.txt", EACCES); },
         "^QMW260: Unable to create file \"QMW260ini.txt\": Permission denied\n$"},
        {[] { throw ERangeError(); }, "^QMW260: Range check error\n$"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                Application.Title = "QMW260";
                world().whileABoxShows = [] { std::fputs("a box showed\n", stderr); };
                form->OnClose = c.fail;
                requestEnd();
            },
            ::testing::ExitedWithCode(1), c.told);
    }
}

// A second request that comes while the closing handler of the first is running (a write held
// up on a slow disk) ends the program at once, and with a failure: the writes were cut short.
TEST_F(WindowLayer, SecondRequestWhileTheFirstIsHandledEndsAtOnce) {
    EXPECT_EXIT(
        {
            form->OnClose = [] {
                std::fputs("writing", stderr);
                requestEnd();
                std::fputs(", then the writes went on", stderr);
            };
            requestEnd();
        },
        ::testing::ExitedWithCode(1), "^writing$");
}
#endif

// --- Activation and focus order ---------------------------------------------------------------

TEST_F(WindowLayer, ActivationHandlerRunsOnlyTheFirstTime) {
    int activations = 0;
    form->OnActivate = [&] { ++activations; };
    for (int i = 0; i < 3; ++i) fake::windowOf(*form).Activate();
    EXPECT_EQ(activations, 1);
}

TEST_F(WindowLayer, TabOrderFollowsTheGivenNumbersNotTheOrderOfCreation) {
    form->Third.SetTabOrder(0);
    form->First.SetTabOrder(1);
    form->Notes.SetTabOrder(2);
    form->Second.SetTabOrder(1);  // a tie keeps the order of creation
    form->Show();                 // the picture has no place in the order
    EXPECT_EQ(fake::windowOf(*form).tabOrder,
              (std::vector<backend::ControlPeer*>{&form->Third.Peer(), &form->First.Peer(),
                                                  &form->Second.Peer(), &form->Notes.Peer()}));
}

// --- Repainting -------------------------------------------------------------------------------

TEST_F(WindowLayer, DrawingRepaintsOnlyWhatChangedWhenEventsAreNextProcessed) {
    givePicture(form->Picture, 50, 40);
    fake::Image& shown = fake::imageOf(form->Picture);
    EXPECT_EQ(shown.picture, form->Picture.Picture());

    Application.RunHandler([&] {
        form->Picture.Canvas().MoveTo(2, 3);
        form->Picture.Canvas().LineTo(10, 3);
        EXPECT_TRUE(shown.invalidated.empty()) << "repainted before the handler returned";
    });
    EXPECT_EQ(shown.invalidated, (std::vector<TRect>{Rect(2, 3, 10, 4)}));

    shown.invalidated.clear();
    form->Picture.Canvas().MoveTo(5, 30);  // outside any handler, as a test draws
    form->Picture.Canvas().LineTo(5, 35);
    EXPECT_TRUE(shown.invalidated.empty());
    world().runPending();
    EXPECT_EQ(shown.invalidated, (std::vector<TRect>{Rect(5, 30, 6, 35)}));
}

// This window system's box runs no events, as a real one does, so whatever a failing handler
// drew must be handed over for repainting before the box, or it would show only after it.
TEST_F(WindowLayer, WhatAFailingHandlerDrewIsRepaintedBeforeTheErrorBox) {
    givePicture(form->Picture, 50, 40);
    fake::Image& shown = fake::imageOf(form->Picture);
    std::vector<TRect> repaintedWhenTheBoxShowed;
    world().whileABoxShows = [&] { repaintedWhenTheBoxShowed = shown.invalidated; };

    Application.RunHandler([&] {
        form->Picture.Canvas().MoveTo(2, 3);
        form->Picture.Canvas().LineTo(10, 3);
        throw ERangeError();
    });
    ASSERT_EQ(world().boxes.size(), 1u);
    EXPECT_EQ(repaintedWhenTheBoxShowed, (std::vector<TRect>{Rect(2, 3, 10, 4)}));
}

TEST_F(WindowLayer, ImageWithoutPictureRaisesNilReference) {
    EXPECT_THROW(form->Picture.Canvas(), ENilReference);
}

TEST_F(WindowLayer, PendingRepaintOfAClosedWindowIsDropped) {
    givePicture(form->Picture, 8, 8);
    form->Picture.Canvas().MoveTo(0, 0);
    form->Picture.Canvas().LineTo(8, 8);
    Application.ReleaseForms();
    form = nullptr;
    world().runPending();  // the queued repaint finds nothing to repaint
}

// --- Geometry ---------------------------------------------------------------------------------

TEST_F(WindowLayer, PositionIsTheWindowSystemsWhereItKnowsIt) {
    form->SetLeft(300);
    form->SetTop(200);
    fake::windowOf(*form).geometry.Left = 310;  // the user moved it
    EXPECT_EQ(form->Left(), 310);
    EXPECT_EQ(form->Top(), 200);
}

TEST_F(WindowLayer, PositionIsTheLastOneGivenWhereTheWindowSystemCannotTell) {
    fake::Window& window = fake::windowOf(*form);
    window.knowsPosition = false;
    form->SetLeft(300);
    form->SetTop(200);
    form->SetWidth(640);
    form->SetHeight(480);
    EXPECT_EQ(form->Left(), 300);
    EXPECT_EQ(form->Top(), 200);
    EXPECT_EQ(form->Width(), 640);
    EXPECT_EQ(form->Height(), 480);
    EXPECT_EQ(window.geometry.Left, 300);  // and it was asked to go there
    EXPECT_EQ(window.geometry.Top, 200);
}

// --- The scale rule ---------------------------------------------------------------------------

// Two buttons that touch, a text box, a 300 x 200 picture and the window's own size.
void layOutTheDesign(TestForm& form) {
    form.First.SetBounds({441, 17, 85, 25});
    form.Second.SetBounds({526, 17, 30, 25});
    form.Notes.SetBounds({8, 256, 311, 167});
    form.Picture.SetBounds({8, 40, 300, 200});
    givePicture(form.Picture, 300, 200);
    form.SetWidth(580);
    form.SetHeight(436);
}

// What the window system is given for that design at one scale, in the window's units.
struct ScaleCase {
    const char* name;
    double screen;
    double text;
    TBounds first, second, notes, picture;
    int32_t clientWidth, clientHeight;
    std::pair<int32_t, int32_t> minimum;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class ScaleRule : public WindowLayer, public ::testing::WithParamInterface<ScaleCase> {
protected:
    void expectShownAsTheCaseSays() {
        const ScaleCase& c = GetParam();
        EXPECT_EQ(form->First.Peer().Bounds(), c.first);
        EXPECT_EQ(form->Second.Peer().Bounds(), c.second);
        EXPECT_EQ(form->Notes.Peer().Bounds(), c.notes);
        EXPECT_EQ(form->Picture.Peer().Bounds(), c.picture);
        const fake::Window& window = fake::windowOf(*form);
        EXPECT_EQ(window.geometry.Width, c.clientWidth);
        EXPECT_EQ(window.geometry.Height, c.clientHeight);
        EXPECT_EQ(window.minimumClientSize, c.minimum);
        // The program itself sees the design, whatever the scale.
        EXPECT_EQ(form->First.Bounds(), (TBounds{441, 17, 85, 25}));
        EXPECT_EQ(form->Picture.Bounds(), (TBounds{8, 40, 300, 200}));
        EXPECT_EQ(form->Width(), 580);
        EXPECT_EQ(form->Height(), 436);
    }
};

TEST_P(ScaleRule, WindowMadeOnAScreenOfThatScale) {
    Application.ReleaseForms();
    world().screenScale = GetParam().screen;
    world().textScale = GetParam().text;
    Application.CreateForm(form);
    layOutTheDesign(*form);
    expectShownAsTheCaseSays();
}

// By way of another scale first: the layout starts from the design each time, never from the
// rounded places of the scale before.
TEST_P(ScaleRule, WindowMovedToAScreenOfThatScale) {
    layOutTheDesign(*form);
    fake::windowOf(*form).ChangeScale(1.75, 1.1);
    fake::windowOf(*form).ChangeScale(GetParam().screen, GetParam().text);
    expectShownAsTheCaseSays();
}

// Every edge is rounded on its own, so the two buttons touch at every scale. The picture grows
// with the screen, never with the text.
INSTANTIATE_TEST_SUITE_P(
    Scales, ScaleRule,
    ::testing::Values(
        ScaleCase{"Design", 1, 1, {441, 17, 85, 25}, {526, 17, 30, 25}, {8, 256, 311, 167},
                  {8, 40, 300, 200}, 580, 436, {120, 1}},
        ScaleCase{"Screen200", 2, 1, {882, 34, 170, 50}, {1052, 34, 60, 50}, {16, 512, 622, 334},
                  {16, 80, 600, 400}, 1160, 872, {240, 2}},
        ScaleCase{"Screen150", 1.5, 1, {662, 26, 127, 37}, {789, 26, 45, 37}, {12, 384, 467, 251},
                  {12, 60, 450, 300}, 870, 654, {180, 2}},
        ScaleCase{"Text150", 1, 1.5, {662, 26, 127, 37}, {789, 26, 45, 37}, {12, 384, 467, 251},
                  {12, 60, 300, 200}, 870, 654, {180, 2}},
        ScaleCase{"Screen125Text120", 1.25, 1.2, {662, 26, 127, 37}, {789, 26, 45, 37},
                  {12, 384, 467, 251}, {12, 60, 375, 250}, 870, 654, {180, 2}},
        ScaleCase{"Screen125SmallerText", 1.25, 0.8, {551, 21, 107, 32}, {658, 21, 37, 32},
                  {10, 320, 389, 209}, {10, 50, 375, 250}, 725, 545, {150, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowLayer, ResizedWindowKeepsItsSizeInDesignPixelsAcrossScales) {
    fake::Window& window = fake::windowOf(*form);
    window.geometry.Width = 700;  // the user made it larger
    window.geometry.Height = 500;
    window.ChangeScale(2, 1);
    EXPECT_EQ(window.geometry.Width, 1400);
    EXPECT_EQ(window.geometry.Height, 1000);
    window.ChangeScale(1.5, 1);
    EXPECT_EQ(window.geometry.Width, 1050);
    window.geometry.Width = 1000;  // and smaller again, at 150 %
    window.geometry.Height = 601;
    EXPECT_EQ(form->Width(), 667);
    EXPECT_EQ(form->Height(), 401);
    window.ChangeScale(1.5, 0.9);  // smaller text: nothing to lay out again
    EXPECT_EQ(window.geometry.Width, 1000);
    EXPECT_EQ(window.geometry.Height, 601);
}

// A size given at one scale rounds to the window's units there, but is kept as given: at the
// next scale it is the given size that is scaled, never the rounded one scaled back and forth
// (581 x 437 at 125 % is 726 x 546; 726 / 1.25 * 1.5 would make 871 and 546 / 1.25 * 1.5 655).
TEST_F(WindowLayer, SizeGivenAtOneScaleIsExactAtTheNext) {
    struct Case {
        double givenAt, readAt;
        int32_t width, height;
        std::pair<int32_t, int32_t> shownAtFirst, shownAfter;
    };
    const Case cases[] = {
        {1.25, 1.5, 581, 437, {726, 546}, {872, 656}},
        {1.5, 1.25, 581, 437, {872, 656}, {726, 546}},
        {1.25, 1.75, 579, 435, {724, 544}, {1013, 761}},
    };
    fake::Window& window = fake::windowOf(*form);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " given at "
                                          << c.givenAt << ", read at " << c.readAt);
        window.ChangeScale(c.givenAt, 1);
        form->SetWidth(c.width);
        form->SetHeight(c.height);
        EXPECT_EQ(std::make_pair(window.geometry.Width, window.geometry.Height), c.shownAtFirst);
        window.ChangeScale(c.readAt, 1);
        EXPECT_EQ(std::make_pair(window.geometry.Width, window.geometry.Height), c.shownAfter);
        EXPECT_EQ(std::make_pair(form->Width(), form->Height()), std::make_pair(c.width, c.height));
        window.ChangeScale(1, 1);
    }
}

TEST_F(WindowLayer, SizesAndPlacesGivenAtAScale) {
    fake::Window& window = fake::windowOf(*form);
    window.ChangeScale(1.5, 1);
    form->SetWidth(600);
    form->SetHeight(0);  // below the smallest
    EXPECT_EQ(window.geometry.Width, 900);
    EXPECT_EQ(window.geometry.Height, 2);
    EXPECT_EQ(form->Width(), 600);
    EXPECT_EQ(form->Height(), 1);
    form->SetLeft(300);  // the window system's own coordinates, unscaled
    form->SetTop(-40);
    EXPECT_EQ(window.geometry.Left, 300);
    EXPECT_EQ(window.geometry.Top, -40);
    EXPECT_EQ(form->Left(), 300);
}

// Settings may hold any 32-bit value: scaled, it is held at the ends of the range.
TEST_F(WindowLayer, ScaledValuesStayWithinTheIntegerRange) {
    constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
    constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
    fake::windowOf(*form).ChangeScale(2, 1.5);
    form->SetWidth(kMost);
    form->SetHeight(kMost);
    EXPECT_EQ(fake::windowOf(*form).geometry.Width, kMost);
    EXPECT_EQ(form->Width(), 715827882);  // the largest window the window system can hold
    form->First.SetBounds({kMost - 10, kLeast, kMost, kMost});
    EXPECT_EQ(form->First.Peer().Bounds(), (TBounds{kMost, kLeast, 0, 2147483645}));
    form->First.SetBounds({kLeast, 0, kMost, 10});
    EXPECT_EQ(form->First.Peer().Bounds(), (TBounds{kLeast, 0, 2147483645, 30}));
}

TEST_F(WindowLayer, AssistiveTechnologyHearsNamesAndThePicturesSize) {
    form->Picture.SetAccessibleName("Drawing area");
    givePicture(form->Picture, 300, 200);
    form->Notes.SetAccessibleName("Explanation");
    EXPECT_EQ(fake::imageOf(form->Picture).accessibleName, "Drawing area");
    EXPECT_EQ(fake::imageOf(form->Picture).accessibleDescription, "300 x 200 pixels");
    EXPECT_EQ(fake::memoOf(form->Notes).accessibleName, "Explanation");
    EXPECT_EQ(fake::memoOf(form->Notes).accessibleDescription, "");
}

// --- The text box's lines --------------------------------------------------------------------

// Lines and the text a text box of Windows ("\r\n") or of a page ("\n") holds for them. A line
// end of the other kind is part of a line.
struct LinesCase {
    const char* name;
    const char* separator;
    std::vector<std::string> lines;
    std::string text;
};

void PrintTo(const LinesCase& c, std::ostream* out) { *out << c.name; }

class TextBoxLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(TextBoxLines, BecomeTheTextAndComeBackFromIt) {
    const LinesCase& c = GetParam();
    EXPECT_EQ(backend::JoinLines(c.lines, c.separator), c.text);
    EXPECT_EQ(backend::SplitLines(c.text, c.separator), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Separators, TextBoxLines,
    ::testing::Values(
        LinesCase{"WindowsTwoLines", "\r\n", {"Click", "twice"}, "Click\r\ntwice"},
        LinesCase{"PageTwoLines", "\n", {"Click", "twice"}, "Click\ntwice"},
        LinesCase{"OneEmptyLine", "\r\n", {""}, ""},
        LinesCase{"EmptyLinesBetweenAndAtTheEnd", "\r\n", {"a", "", "b", ""}, "a\r\n\r\nb\r\n"},
        LinesCase{"OnlyLineEnds", "\n", {"", "", ""}, "\n\n"},
        LinesCase{"OtherLineEndsStayInTheLine", "\r\n", {"a\nb", "c\r"}, "a\nb\r\nc\r"},
        LinesCase{"CarriageReturnBeforeTheEnd", "\n", {"a\r", "b"}, "a\r\nb"},
        LinesCase{"ReturnThenWindowsEnd", "\r\n", {"a\r", "b"}, "a\r\r\nb"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Boxes and clipboard ----------------------------------------------------------------------

TEST_F(WindowLayer, MessagesAndClipboardGoToTheWindowSystem) {
    Application.Title = "QMW260";
    ShowMessage("Hello");
    ASSERT_EQ(world().boxes.size(), 1u);
    EXPECT_EQ(world().boxes[0].first, backend::BoxKind::Message);
    EXPECT_EQ(world().boxes[0].second, "Hello");
    Clipboard().SetAsText("http://example.org/");
    EXPECT_EQ(Clipboard().AsText(), "http://example.org/");
    Clipboard().Clear();
    EXPECT_EQ(Clipboard().AsText(), "");
}

TEST_F(WindowLayer, DialogHookStandsInForTheBoxes) {
    std::vector<TDialogRecord> seen;
    Application.Title = "QMW260";
    SetDialogHook([&](const TDialogRecord& record) {
        seen.push_back(record);
        return mrCancel;
    });
    ShowMessage("Hello");
    const TModalResult answer = ShowErrorBox("Broken");
    SetDialogHook({});
    EXPECT_TRUE(world().boxes.empty());
    EXPECT_EQ(answer, mrCancel);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "QMW260");
    EXPECT_EQ(seen[1].kind, TDialogRecord::Error);
    EXPECT_EQ(seen[1].text, withChoices("Broken."));
}

}  // namespace
