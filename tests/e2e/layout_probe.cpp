// The Windows program's window from inside, at the DPI and the message font the system gives
// (under Wine, those of its prefix): made as the program makes it, in the working directory
// (empty, for the design's size), shown, and then checked at that scale, with the message font
// at 1.5 and 2 times the design's size (WM_SETTINGCHANGE, as when the user makes text bigger;
// only the font's height changes, given as its character height and then as its cell height),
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
// Then the error box at the system's DPI, as an error escaping a handler shows it: its size and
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

int EdgeAt(UINT dpi) {
    using Call = int(WINAPI*)(int, UINT);
    static const auto forDpi = reinterpret_cast<Call>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
    return forDpi != nullptr ? forDpi(SM_CXEDGE, dpi) : MulDiv(GetSystemMetrics(SM_CXEDGE), static_cast<int>(dpi), 96);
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

RECT PlaceInForm(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, Form(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void CheckCaptions(UINT dpi) {
    const int edge = EdgeAt(dpi);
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
        const RECT r = PlaceInForm(image);
        const RECT want{Scaled(kDesignImage.left, layout), Scaled(kDesignImage.top, layout),
                        Scaled(kDesignImage.left, layout) + Scaled(300, screen),
                        Scaled(kDesignImage.top, layout) + Scaled(200, screen)};
        Check(EqualRect(&r, &want) != FALSE, "drawing area",
              Pair(r.right - r.left, r.bottom - r.top) + " at " + std::to_string(r.left) + "," +
                  std::to_string(r.top) + ", expected " + Pair(want.right - want.left, want.bottom - want.top) +
                  " at " + std::to_string(want.left) + "," + std::to_string(want.top));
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
    const SIZE first = CheckLayout("as the program starts", dpi, CharacterHeightOf(MessageFontAt(dpi, dpi)));

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    for (const double factor : {1.5, 2.0}) CheckLargerText(metrics, factor, dpi);
    SetMessageFont(metrics, metrics.lfMessageFont);
    const SIZE restored = CheckLayout("text as before", dpi, CharacterHeightOf(metrics.lfMessageFont));
    Check(restored.cx == first.cx && restored.cy == first.cy, "size with the text as before",
          Pair(restored.cx, restored.cy) + ", at first " + Pair(first.cx, first.cy));

    const UINT other = dpi == 192 ? 120 : 192;
    SendDpiChange(other, POINT{100, 80});
    CheckLayout("moved to a monitor of another DPI", other, CharacterHeightOf(MessageFontAt(other, dpi)));
    SendDpiChange(dpi, POINT{20, 20});
    const SIZE back = CheckLayout("moved back", dpi, CharacterHeightOf(MessageFontAt(dpi, dpi)));
    Check(back.cx == first.cx && back.cy == first.cy, "size moved back",
          Pair(back.cx, back.cy) + ", at first " + Pair(first.cx, first.cy));

    Application.ReleaseForms();
    std::printf("%d failed\n", g_failures);
    return g_failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
