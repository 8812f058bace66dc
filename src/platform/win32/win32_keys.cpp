// The keyboard in a form. The dialog manager (IsDialogMessage) gives a form the keys of a dialog
// box: Space presses the focused button, Enter presses it too (the form names it the default
// button, see Form::DefaultButtonId), Alt with a letter its mnemonic. It would move the focus in
// the z-order, though, which here is the design's stacking order where controls overlap, not its
// tab order. So the keys that move the focus are handled first, in the tab order the shared
// layer gives: Tab and Shift+Tab anywhere, and the arrow keys on a button (forward Right and
// Down, back Left and Up, as in a dialog box), and nothing else changes the z-order. A key held
// on a button presses it once.
#include "platform/win32/win32_controls.h"
#include "platform/win32/win32_form.h"

#include <algorithm>

namespace platform::win32 {
namespace {

bool KeyDown(int key) { return GetKeyState(key) < 0; }

// Whether the key moves the focus from the control that has it, and which way.
bool NavigationKey(WPARAM key, HWND focus, bool& forward) {
    if (KeyDown(VK_CONTROL) || KeyDown(VK_MENU)) return false;
    if (key == VK_TAB) {
        forward = !KeyDown(VK_SHIFT);
        return true;
    }
    if (!IsOurButton(focus)) return false;  // the text box keeps its arrows
    forward = key == VK_RIGHT || key == VK_DOWN;
    return forward || key == VK_LEFT || key == VK_UP;
}

// A held key repeats its WM_KEYDOWN, with the bit that says the key was down before; the
// dialog manager would press the focused button at every Return. A push button is pressed once
// per press, as Space presses it (on its release).
bool RepeatOnAButton(const MSG& msg) {
    const bool repeat = (msg.lParam & (LPARAM{1} << 30)) != 0;
    return repeat && (msg.wParam == VK_RETURN || msg.wParam == VK_SPACE) && IsOurButton(msg.hwnd);
}

// The direct children with WS_TABSTOP, in the order they were made (their identifiers grow).
std::vector<HWND> TabStopsByCreation(HWND form) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(form, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if ((GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) != 0) children.push_back(child);
    std::stable_sort(children.begin(), children.end(),
                     [](HWND a, HWND b) { return GetDlgCtrlID(a) < GetDlgCtrlID(b); });
    return children;
}

}  // namespace

bool TranslateFormKeys(MSG& msg) {
    if (msg.hwnd == nullptr) return false;
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    Form* form = FormOf(root);
    if (form == nullptr) return false;
    if (msg.message == WM_KEYDOWN && (RepeatOnAButton(msg) || form->MoveFocusByKey(msg)))
        return true;
    return IsDialogMessageW(root, &msg) != FALSE;
}

bool Form::MoveFocusByKey(const MSG& msg) {
    HWND focus = GetFocus();
    bool forward = true;
    if (!NavigationKey(msg.wParam, focus, forward)) return false;
    FocusNeighbour(focus, forward);
    // Keyboard users see where the focus is from now on.
    SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    return true;
}

// The order given by SetTabOrder, then any other control that takes the focus, in the order
// the controls were made (as a toolkit puts controls it was not told about).
std::vector<HWND> Form::keyboardOrder() const {
    std::vector<HWND> order;
    for (HWND control : tabOrder_)
        if (IsWindow(control) && GetParent(control) == hwnd_) order.push_back(control);
    for (HWND control : TabStopsByCreation(hwnd_))
        if (std::find(order.begin(), order.end(), control) == order.end()) order.push_back(control);
    return order;
}

bool Form::canTakeFocus(HWND control) const {
    return control != nullptr && IsWindow(control) && IsChild(hwnd_, control) &&
           IsWindowEnabled(control) && IsWindowVisible(control);
}

void Form::FocusNeighbour(HWND from, bool forward) {
    const std::vector<HWND> order = keyboardOrder();
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    if (count == 0) return;
    const auto at = std::find(order.begin(), order.end(), from) - order.begin();
    // From a control outside the order, forward starts at the first and back at the last.
    std::ptrdiff_t index = at < count ? at : (forward ? -1 : count);
    for (std::ptrdiff_t step = 0; step < count; ++step) {
        index = ((forward ? index + 1 : index - 1) % count + count) % count;
        if (canTakeFocus(order[static_cast<std::size_t>(index)])) {
            SetFocus(order[static_cast<std::size_t>(index)]);
            return;
        }
    }
}

// The focus the form had when it was last deactivated (a message box showed, or the user
// switched to another program), else the first control in the keyboard order.
void Form::restoreFocus() {
    HWND target = canTakeFocus(focusOnActivation_) ? focusOnActivation_ : nullptr;
    for (HWND control : keyboardOrder()) {
        if (target != nullptr) break;
        if (canTakeFocus(control)) target = control;
    }
    SetFocus(target != nullptr ? target : hwnd_);
}

void MoveFocusOn(HWND control) {
    if (Form* form = FormOf(GetAncestor(control, GA_ROOT))) form->FocusNeighbour(control, true);
}

void FocusControl(HWND control) {
    HWND root = GetAncestor(control, GA_ROOT);
    if (GetActiveWindow() == root) {
        SetFocus(control);
    } else if (Form* form = FormOf(root)) {
        form->SetFocusOnActivation(control);
    }
}

}  // namespace platform::win32
