// For comparison with the Windows start-up probe: a plain Win32 window of the program's size
// with the same kinds and number of controls (eleven captioned buttons and a ten-line text box,
// in the system's message font, the common controls of version 6 through the program's
// manifest) and a title, and no program code, ending at its first painted frame.
#include "win32_first_paint.h"

#include <string>

namespace {

HFONT MessageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

void AddControl(HWND window, const wchar_t* kind, const std::wstring& text, DWORD style,
                RECT place, HFONT font) {
    HWND control = CreateWindowExW(0, kind, text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | style,
                                   place.left, place.top, place.right, place.bottom, window,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

}  // namespace

int main() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    HWND window = win32_probe::MakePlainWindow(L"A window with captioned controls");
    const HFONT font = MessageFont();
    for (int i = 0; i < 11; ++i)
        AddControl(window, L"BUTTON", L"Button " + std::to_wstring(i), BS_PUSHBUTTON,
                   RECT{i < 8 ? 336 : 440, 16 + 32 * (i % 8), 110, 25}, font);
    std::wstring lines;
    for (int i = 0; i < 10; ++i)
        lines += L"Line " + std::to_wstring(i) + L" of the text box, about as long as its own\r\n";
    AddControl(window, L"EDIT", lines, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
               RECT{8, 256, 311, 167}, font);
    return win32_probe::ShowUntilFirstPaint(window);
}
