// The Windows program's window from inside, at the DPI and the message font the system gives
// (under Wine, those of its prefix): made as the program makes it, in the working directory
// (empty, for the design's size), shown, and then checked at that scale, with the message font
// at 1.5 and 2 times the design's size (WM_SETTINGCHANGE, as when the user makes text bigger;
// only the font's height changes, given as its character height and at 96 dpi also as its cell
// height),
// and at another DPI (WM_DPICHANGED with a suggested rectangle, as when the window is moved to
// another monitor) and back. At each:
//   - the controls show the message font the system gives now;
//   - the client area is the design's 580 x 436 at the layout scale (the DPI over 96, grown by
//     the message font over the design's 9 points where larger), rounded;
//   - the drawing area sits at its design place at that scale and is 300 x 200 at the DPI's;
//   - every button's caption, measured in the button's own font, fits inside its edges;
//   - the text box shows its text to the last line without scrolling;
//   - the smallest size the window may be given (WM_GETMINMAXINFO) is the smallest client area
//     at that scale, in the frame.
// And the error box at the system's DPI, as an error escaping a handler shows it: its size and
// the places of its icon, text and buttons follow from the text and the buttons' captions in
// the dialog units of its font.
// Prints what it finds, a line for each check, and exits non-zero when one fails.
#include "platform/forms.h"
#include "platform/win32/win32_windows.h"
#include "qmw260u1.h"

#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using platform::Application;

constexpr double kDesignWidth = 580;
constexpr double kDesignHeight = 436;
constexpr RECT kDesignImage{8, 40, 8 + 300, 40 + 200};
constexpr double kSmallestWidth = platform::TForm::kSmallestClientWidth;

int g_failures = 0;

void Check(bool ok, const char* what, const std::string& detail) {
    std::printf("%s %s: %s\n", ok ? "ok" : "FAILED", what, detail.c_str());
    if (!ok) ++g_failures;
}

std::string Pair(long a, long b) { return std::to_string(a) + " x " + std::to_string(b); }

long Scaled(double design, double scale) { return std::lround(design * scale); }

HWND Form() { return platform::win32::WindowOf(*QMW260f1); }

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

std::wstring TextOf(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow += c < 128 ? static_cast<char>(c) : '?';
    return narrow;
}

std::vector<HWND> ChildrenOfClass(const wchar_t* name) {
    std::vector<HWND> found;
    for (HWND child = GetWindow(Form(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == name) found.push_back(child);
    return found;
}

void Pump() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until) {
        Application.ProcessMessages();
        Sleep(10);
    }
}

// The font's metrics, as text in it is drawn on the screen.
TEXTMETRICW MetricsOf(const LOGFONTW& logical) {
    HFONT font = CreateFontIndirectW(&logical);
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return metrics;
}

// The height of the font's characters (its em square), in pixels: what a negative LOGFONT
// height gives, and what a positive one, the height of its character cells, leaves once the
// leading above the characters is taken off.
int CharacterHeightOf(const LOGFONTW& logical) {
    if (logical.lfHeight < 0) return -logical.lfHeight;
    const TEXTMETRICW metrics = MetricsOf(logical);
    return metrics.tmHeight - metrics.tmInternalLeading;
}

int CharacterHeightOf(HFONT font) {
    LOGFONTW logical{};
    GetObjectW(font, sizeof(logical), &logical);
    return CharacterHeightOf(logical);
}

// The design's font, 9 points, in pixels at the DPI.
int DesignEm(UINT dpi) { return MulDiv(9, static_cast<int>(dpi), 72); }

// The system metric (GetSystemMetrics) at the DPI.
int MetricAt(int metric, UINT dpi) {
    using Call = int(WINAPI*)(int, UINT);
    static const auto forDpi = reinterpret_cast<Call>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
    return forDpi != nullptr ? forDpi(metric, dpi)
                             : MulDiv(GetSystemMetrics(metric), static_cast<int>(dpi), 96);
}

SIZE TextExtent(HWND control, const std::wstring& text, TEXTMETRICW* metrics = nullptr) {
    HDC dc = GetDC(control);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    if (metrics != nullptr) GetTextMetricsW(dc, metrics);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return extent;
}

// Where the control lies in its parent's client area.
RECT PlaceIn(HWND parent, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string Text(const RECT& r) {
    return Pair(r.right - r.left, r.bottom - r.top) + " at " + std::to_string(r.left) + "," +
           std::to_string(r.top);
}

void CheckCaptions(UINT dpi) {
    const int edge = MetricAt(SM_CXEDGE, dpi);
    for (HWND button : ChildrenOfClass(L"Button")) {
        const std::wstring caption = TextOf(button);
        RECT client{};
        GetClientRect(button, &client);
        const SIZE text = TextExtent(button, caption);
        // Inside the edges, with a pixel to spare on each side for the focus rectangle.
        const long room = client.right - 2 * (edge + 1);
        Check(text.cx <= room && text.cy <= client.bottom - 2 * edge,
              ("caption \"" + Narrow(caption) + "\"").c_str(),
              "text " + Pair(text.cx, text.cy) + " in a button of " + Pair(client.right, client.bottom) +
                  " (" + std::to_string(room) + " wide inside its edges)");
    }
}

void CheckMemo() {
    for (HWND memo : ChildrenOfClass(L"Edit")) {
        RECT shown{};
        SendMessageW(memo, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&shown));
        const int length = GetWindowTextLengthW(memo);
        const LRESULT last = SendMessageW(memo, EM_POSFROMCHAR, static_cast<WPARAM>(length - 1), 0);
        TEXTMETRICW metrics{};
        TextExtent(memo, L"x", &metrics);
        const long bottom = static_cast<short>(HIWORD(last)) + metrics.tmHeight;
        const long lines = static_cast<long>(SendMessageW(memo, EM_GETLINECOUNT, 0, 0));
        Check(last != -1 && bottom <= shown.bottom && SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0) == 0,
              "text box", std::to_string(lines) + " lines, the last ending at " + std::to_string(bottom) +
                              " of " + std::to_string(shown.bottom) + " shown");
    }
}

// Checks the window at the DPI, where the system's message font has characters em pixels high;
// returns its client size.
SIZE CheckLayout(const char* when, UINT dpi, int em) {
    std::printf("-- %s: %u dpi\n", when, dpi);
    const std::vector<HWND> buttons = ChildrenOfClass(L"Button");
    if (buttons.empty()) {
        Check(false, "buttons", "none found");
        return {};
    }
    std::vector<HWND> texts = ChildrenOfClass(L"Edit");
    texts.push_back(buttons.front());
    for (HWND control : texts) {
        const int shown =
            CharacterHeightOf(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
        Check(shown == em, ("font of the " + Narrow(ClassOf(control))).c_str(),
              std::to_string(shown) + " px, the message font's " + std::to_string(em) + " px");
    }
    const double screen = dpi / 96.0;
    const double layout = screen * std::max(1.0, static_cast<double>(em) / DesignEm(dpi));
    std::printf("   message font %d px, the design's %d px: layout scale %.4f, screen scale %.4f\n", em,
                DesignEm(dpi), layout, screen);

    RECT client{};
    GetClientRect(Form(), &client);
    Check(client.right == Scaled(kDesignWidth, layout) && client.bottom == Scaled(kDesignHeight, layout),
          "client area",
          Pair(client.right, client.bottom) + ", expected " +
              Pair(Scaled(kDesignWidth, layout), Scaled(kDesignHeight, layout)));

    for (HWND image : ChildrenOfClass(L"QMW260Image")) {
        const RECT r = PlaceIn(Form(), image);
        const RECT want{Scaled(kDesignImage.left, layout), Scaled(kDesignImage.top, layout),
                        Scaled(kDesignImage.left, layout) + Scaled(300, screen),
                        Scaled(kDesignImage.top, layout) + Scaled(200, screen)};
        Check(EqualRect(&r, &want) != FALSE, "drawing area", Text(r) + ", expected " + Text(want));
    }
    CheckCaptions(dpi);
    CheckMemo();

    MINMAXINFO limits{};
    SendMessageW(Form(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    RECT frame{};
    GetWindowRect(Form(), &frame);
    const long overhead = (frame.right - frame.left) - client.right;
    Check(limits.ptMinTrackSize.x >= Scaled(kSmallestWidth, layout) + overhead, "smallest width",
          std::to_string(limits.ptMinTrackSize.x) + " for the frame, the client's smallest " +
              std::to_string(Scaled(kSmallestWidth, layout)) + " + " + std::to_string(overhead));
    return SIZE{client.right, client.bottom};
}

// Makes the font the message font for this session, as the setting "Make text bigger" does,
// and tells the window.
void SetMessageFont(NONCLIENTMETRICSW metrics, const LOGFONTW& font) {
    metrics.lfMessageFont = font;
    SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    SendMessageW(Form(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
    Pump();
}

// The message font as the system gives it for the DPI, where the system's own is systemDpi.
LOGFONTW MessageFontAt(UINT dpi, UINT systemDpi) {
    using Call = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    static const auto forDpi = reinterpret_cast<Call>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SystemParametersInfoForDpi")));
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (forDpi != nullptr && forDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi))
        return metrics.lfMessageFont;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    metrics.lfMessageFont.lfHeight =
        MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), static_cast<int>(systemDpi));
    return metrics.lfMessageFont;
}

// The window with the message font at factor times the design's size: only the font's height
// changes. At 96 dpi the same font is also given by the height of its character cells, which
// must give the same layout. (At any other DPI, Wine 8 hands a cell height set with
// SPI_SETNONCLIENTMETRICS back grown by the DPI over 96, a character height as it was set.)
void CheckLargerText(const NONCLIENTMETRICSW& metrics, double factor, UINT dpi) {
    const std::string larger =
        std::string("text at ") + (factor == 2.0 ? "twice" : "1.5 times") + " the design's size";
    LOGFONTW font = metrics.lfMessageFont;
    font.lfHeight = -static_cast<LONG>(std::lround(DesignEm(dpi) * factor));
    SetMessageFont(metrics, font);
    const SIZE byCharacters = CheckLayout(larger.c_str(), dpi, CharacterHeightOf(font));
    if (dpi != 96) return;
    font.lfHeight = MetricsOf(font).tmHeight;
    SetMessageFont(metrics, font);
    const SIZE byCells =
        CheckLayout((larger + ", given by its cell height").c_str(), dpi, CharacterHeightOf(font));
    Check(byCells.cx == byCharacters.cx && byCells.cy == byCharacters.cy,
          "size with the font given by its cell height",
          Pair(byCells.cx, byCells.cy) + ", by its character height " +
              Pair(byCharacters.cx, byCharacters.cy));
}

void SendDpiChange(UINT dpi, POINT place) {
    RECT frame{};
    GetWindowRect(Form(), &frame);
    RECT suggested{place.x, place.y, place.x + frame.right - frame.left, place.y + frame.bottom - frame.top};
    SendMessageW(Form(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    Pump();
    GetWindowRect(Form(), &frame);
    Check(frame.left == place.x && frame.top == place.y, "the suggested place",
          "the frame at " + std::to_string(frame.left) + "," + std::to_string(frame.top) + ", suggested " +
              std::to_string(place.x) + "," + std::to_string(place.y));
}

// ---- The error box -----------------------------------------------------------------------

// The box's place for each part, in its client area, and the client area's size.
struct BoxLayout {
    RECT client, icon, text, ok, cancel;
};

// The lines of a text with Windows' line ends.
std::vector<std::wstring> LinesOf(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Where the box's parts must lie, from its text and its buttons' captions in the dialog units
// of its font (a quarter of the average width of a letter across, an eighth of the font's
// height down): everything 7 units from the edges and apart, 4 between the buttons, which are
// 50 x 14 units or as wide as their captions with 6 units on either side; the icon at the top
// left at the system's size, the text beside it on its lines, centred on the icon's height,
// and OK and Cancel below them at the right.
BoxLayout ExpectedBoxLayout(HWND textControl, HWND ok, UINT dpi) {
    TEXTMETRICW metrics{};
    const SIZE letters =
        TextExtent(ok, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &metrics);
    const int baseX = (letters.cx / 26 + 1) / 2;
    const auto x = [baseX](int units) { return MulDiv(units, baseX, 4); };
    const auto y = [&metrics](int units) { return MulDiv(units, metrics.tmHeight, 8); };

    const std::vector<std::wstring> lines = LinesOf(TextOf(textControl));
    LONG textWidth = 0;
    for (const std::wstring& line : lines)
        textWidth = std::max(textWidth, TextExtent(textControl, line).cx);
    const LONG textHeight = static_cast<LONG>(lines.size()) * metrics.tmHeight;
    const LONG buttonWidth = std::max({static_cast<LONG>(x(50)), TextExtent(ok, L"OK").cx + x(12),
                                       TextExtent(ok, L"Cancel").cx + x(12)});
    const LONG iconSide = MetricAt(SM_CXICON, dpi);
    const LONG margin = x(7);

    BoxLayout layout{};
    layout.icon = RECT{margin, margin, margin + iconSide, margin + iconSide};
    const LONG contentHeight = std::max(iconSide, textHeight);
    const LONG textLeft = 2 * margin + iconSide;
    const LONG textTop = margin + (contentHeight - textHeight) / 2;
    layout.text = RECT{textLeft, textTop, textLeft + textWidth, textTop + textHeight};
    const LONG buttonsTop = margin + contentHeight + y(7);
    const LONG width = std::max(textLeft + textWidth + margin, 2 * margin + 2 * buttonWidth + x(4));
    layout.client = RECT{0, 0, width, buttonsTop + y(14) + margin};
    layout.cancel =
        RECT{width - margin - buttonWidth, buttonsTop, width - margin, buttonsTop + y(14)};
    layout.ok = layout.cancel;
    OffsetRect(&layout.ok, -(buttonWidth + x(4)), 0);
    return layout;
}

void CheckBoxPart(const char* part, const RECT& shown, const RECT& expected) {
    Check(EqualRect(&shown, &expected) != FALSE, part,
          Text(shown) + ", expected " + Text(expected));
}

void CheckErrorBox(HWND box, UINT dpi) {
    std::printf("-- the error box: %u dpi\n", dpi);
    HWND icon = nullptr, text = nullptr, ok = nullptr, cancel = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const bool isIcon = (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
        if (ClassOf(child) == L"Static") (isIcon ? icon : text) = child;
        if (ClassOf(child) == L"Button") (TextOf(child) == L"OK" ? ok : cancel) = child;
    }
    if (icon == nullptr || text == nullptr || ok == nullptr || cancel == nullptr) {
        Check(false, "the box's parts", "an icon, a text, OK and Cancel were not all found");
        return;
    }
    const BoxLayout want = ExpectedBoxLayout(text, ok, dpi);
    RECT client{};
    GetClientRect(box, &client);
    CheckBoxPart("the box's client area", client, want.client);
    CheckBoxPart("its icon", PlaceIn(box, icon), want.icon);
    CheckBoxPart("its text", PlaceIn(box, text), want.text);
    CheckBoxPart("its OK", PlaceIn(box, ok), want.ok);
    CheckBoxPart("its Cancel", PlaceIn(box, cancel), want.cancel);
}

HWND g_errorBox = nullptr;

BOOL CALLBACK FindErrorBox(HWND hwnd, LPARAM) {
    if (!IsWindowVisible(hwnd) || ClassOf(hwnd) != L"#32770" || TextOf(hwnd) != L"QMW260")
        return TRUE;
    g_errorBox = hwnd;
    return FALSE;
}

UINT g_boxDpi = 0;
int g_boxTicks = 0;

// Looks for the box from inside its modal loop; once it shows, checks it and answers OK.
void CALLBACK LookForTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
    g_errorBox = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindErrorBox, 0);
    if (g_errorBox == nullptr && ++g_boxTicks < 100) return;
    KillTimer(nullptr, timer);
    if (g_errorBox == nullptr) return;
    CheckErrorBox(g_errorBox, g_boxDpi);
    PostMessageW(g_errorBox, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// An error that escapes a handler, as the program meets one.
void CheckErrorBoxOfAHandler(UINT dpi) {
    g_boxDpi = dpi;
    SetTimer(nullptr, 0, 50, LookForTheBox);
    Application.RunHandler([] { throw platform::Exception("Range check error"); });
    Check(g_errorBox != nullptr, "the error box", g_errorBox != nullptr ? "shown" : "never shown");
}

}  // namespace

int main() {
    platform::RequireDerivedFormResource = true;
    Application.Initialize();
    Application.CreateForm(QMW260f1);
    QMW260f1->Show();
    Pump();

    const HDC screen = GetDC(nullptr);
    const UINT dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    const int em = CharacterHeightOf(MessageFontAt(dpi, dpi));
    const SIZE first = CheckLayout("as the program starts", dpi, em);
    CheckErrorBoxOfAHandler(dpi);

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    for (const double factor : {1.5, 2.0}) CheckLargerText(metrics, factor, dpi);
    SetMessageFont(metrics, metrics.lfMessageFont);
    const SIZE restored = CheckLayout("text as before", dpi, em);
    Check(restored.cx == first.cx && restored.cy == first.cy, "size with the text as before",
          Pair(restored.cx, restored.cy) + ", at first " + Pair(first.cx, first.cy));

    const UINT other = dpi == 192 ? 120 : 192;
    SendDpiChange(other, POINT{100, 80});
    CheckLayout("moved to a monitor of another DPI", other,
                CharacterHeightOf(MessageFontAt(other, dpi)));
    SendDpiChange(dpi, POINT{20, 20});
    const SIZE back = CheckLayout("moved back", dpi, em);
    Check(back.cx == first.cx && back.cy == first.cy, "size moved back",
          Pair(back.cx, back.cy) + ", at first " + Pair(first.cx, first.cy));

    Application.ReleaseForms();
    std::printf("%d failed\n", g_failures);
    return g_failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
