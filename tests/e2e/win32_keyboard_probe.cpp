// The Windows program's keyboard, from inside: the window made as QMW260.exe makes it, on the
// Windows API backend, gets the messages that keys make, posted to the control with the focus
// as the system posts them, and its own message loop (the event pump) handles them. Run under
// Wine on an X server of its own (win32_keyboard.sh), since Wine makes no window without one.
//
// Posted keys leave the system's keyboard state alone, so Shift is set in it by hand.
#include "platform/win32/win32_windows.h"
#include "qmw260u1.h"
#include "support/program_facts.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

using namespace platform;

namespace {

void Pump() {
    for (int i = 0; i < 3; ++i) Application.ProcessMessages();
}

// Pumps until the condition holds, for at most ten seconds.
template <typename Condition>
bool PumpUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void SetShift(bool down) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = keys[VK_LSHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// The key's messages, as the system posts them to the window with the focus: lParam holds the
// repeat count 1, the scan code, the extended-key bit, and whether the key was down before.
enum class Stroke { Press, Repeat, Release };

void Key(WORD key, Stroke stroke, bool extended = false) {
    LPARAM lParam = 1 | (LPARAM(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16);
    if (extended) lParam |= LPARAM(1) << 24;
    if (stroke != Stroke::Press) lParam |= LPARAM(1) << 30;
    if (stroke == Stroke::Release) lParam |= LPARAM(1) << 31;
    PostMessageW(GetFocus(), stroke == Stroke::Release ? WM_KEYUP : WM_KEYDOWN, key, lParam);
    Pump();
}

void Type(WORD key, bool shift = false) {
    SetShift(shift);
    Key(key, Stroke::Press);
    Key(key, Stroke::Release);
    SetShift(false);
}

// One window for all the tests, as its first activation takes Wine a while without a window
// manager; each test gets it back as it found it.
class Keyboard : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Application.Initialize();
        Application.CreateForm(QMW260f1);
        QMW260f1->Show();
        // Activation puts the focus on "Prep Paste URL".
        activated_ = PumpUntil([] { return QMW260f1->buOnlineLink.Focused(); });
    }
    static void TearDownTestSuite() { Application.ReleaseForms(); }

    void SetUp() override {
        ASSERT_TRUE(activated_) << "the window never became active";
        clickOfButton3_ = f->Button3.OnClick;
    }
    void TearDown() override {
        for (const NamedButton& b : kButtons) (f->*b.button).SetEnabled(true);
        f->Button3.OnClick = clickOfButton3_;
    }

    // The name of the control with the focus, the form's own or that of nothing known.
    std::string Focus() const {
        for (const NamedButton& b : kButtons)
            if ((f->*b.button).Focused()) return std::string(b.name);
        if (GetFocus() == win32::WindowOf(f->Memo1)) return "Memo1";
        if (GetFocus() == win32::WindowOf(*f)) return "the window";
        return "something else";
    }

    void FocusOn(const std::string& name) {
        if (name == "Memo1")
            SetFocus(win32::WindowOf(f->Memo1));
        else
            buttonNamed(*f, name).SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return Focus() == name; })) << name;
    }

    TQMW260f1* const f = QMW260f1;
    static inline bool activated_ = false;
    std::function<void()> clickOfButton3_;
};

// The arrow keys move the focus among the buttons as Tab and Shift+Tab do, in the design's tab
// order: Quit, Prep Paste URL, Do Some Shapes, Button1 to Button6-slow, Clear Drawing Area,
// the text box, which keeps its arrows for itself.
TEST_F(Keyboard, ArrowKeysMoveTheFocusInEachDirection) {
    const struct {
        const char* from;
        WORD key;
        const char* to;
    } moves[] = {
        {"Button3", VK_RIGHT, "Button4"}, {"Button3", VK_DOWN, "Button4"},
        {"Button3", VK_LEFT, "Button2"},  {"Button3", VK_UP, "Button2"},
        {"buQuit", VK_UP, "Memo1"},       {"Button8", VK_DOWN, "Memo1"},
        {"buQuit", VK_RIGHT, "buOnlineLink"},
    };
    for (const auto& move : moves) {
        FocusOn(move.from);
        Type(move.key);
        EXPECT_EQ(Focus(), move.to) << "from " << move.from << " by key " << move.key;
    }
    FocusOn("Memo1");
    Type(VK_RIGHT);
    Type(VK_UP);
    EXPECT_EQ(Focus(), "Memo1") << "the text box gave its arrows away";
}

// With the focus on the window itself (no control can take it, say), Tab goes to the first
// control of the order and Shift+Tab to the last.
TEST_F(Keyboard, TabAndShiftTabFromTheWindowItself) {
    for (const bool back : {false, true}) {
        SetFocus(win32::WindowOf(*f));
        ASSERT_EQ(Focus(), "the window");
        Type(VK_TAB, back);
        EXPECT_EQ(Focus(), back ? "Memo1" : "buQuit") << (back ? "Shift+Tab" : "Tab");
    }
}

// A button that is disabled while it has the focus hands the focus to the next control that
// can take it, as "Button6-fast" disables "Button4" and "Clear Drawing Area".
TEST_F(Keyboard, DisabledFocusedButtonHandsTheFocusOn) {
    FocusOn("Button4");
    f->Button4.SetEnabled(false);
    EXPECT_EQ(Focus(), "Button5");
    f->Button6.SetEnabled(false);
    FocusOn("Button5");
    f->Button5.SetEnabled(false);
    EXPECT_EQ(Focus(), "Button7") << "past the disabled Button6";
    FocusOn("Button8");
    f->Button8.SetEnabled(false);
    EXPECT_EQ(Focus(), "Memo1");
    Type(VK_TAB);
    EXPECT_EQ(Focus(), "buQuit");
}

// Space, Return and the keypad's Enter held on a button press it once, as a push button is
// pressed once per press, however often the key repeats.
TEST_F(Keyboard, HeldKeyClicksOncePerPress) {
    const struct {
        const char* name;
        WORD key;
        bool extended;
    } keys[] = {{"Space", VK_SPACE, false}, {"Return", VK_RETURN, false},
                {"keypad Enter", VK_RETURN, true}};
    for (const auto& k : keys) {
        int clicks = 0;
        f->Button3.OnClick = [&] { ++clicks; };
        FocusOn("Button3");
        Key(k.key, Stroke::Press, k.extended);
        for (int i = 0; i < 15; ++i) Key(k.key, Stroke::Repeat, k.extended);
        Key(k.key, Stroke::Release, k.extended);
        Pump();
        EXPECT_EQ(clicks, 1) << k.name;
        Key(k.key, Stroke::Press, k.extended);
        Key(k.key, Stroke::Release, k.extended);
        Pump();
        EXPECT_EQ(clicks, 2) << k.name << " pressed again";
    }
}

}  // namespace
