// What another program sees of a window of the Windows program, for the end-to-end tests that
// run it under Wine, where its controls are no windows of X's that the tests could look at:
//
//   e2e_window_probe controls TITLE   the window's client area and each control in it, also
//                                     those inside its inner dialogs (an installer's pages)
//   e2e_window_probe names TITLE      what assistive technology reads of the window and of
//                                     each control (Microsoft Active Accessibility)
//   e2e_window_probe lines TITLE      where each line of the window's text box lies
//   e2e_window_probe retitle TITLE NEW  gives the window the title NEW, as the program would
//
// TITLE is the whole title of a shown top-level window. Lines, fields apart by tabs, an empty one
// shown as "(none)", rectangles "left top right bottom" in screen coordinates:
//   client  RECT
//   control CLASS  TEXT  RECT  VISIBLE(0|1)
//   accessible CLASS  ROLE  NAME  DESCRIPTION      (first the window itself, CLASS "window",
//                                                   and its client area, CLASS "client")
//   text RECT                                       (the text box's client area)
//   line FIRST-LEFT TOP LAST-LEFT BOTTOM            (the left edges of its first and last
//                                                   character, and the line's top and bottom)
// Exits with 2 when there is no such window.
#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        bytes, nullptr, nullptr);
    return result;
}

// Tabs and line breaks would split the line; they show as blanks. An empty field shows as
// "(none)", so that no two tabs follow each other (a shell's read would take them as one).
std::string Field(const std::wstring& text) {
    if (text.empty()) return "(none)";
    std::string field = Utf8(text);
    for (char& c : field)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return field;
}

std::wstring TextOf(HWND hwnd) {
    wchar_t text[2048] = {};
    // WM_GETTEXT rather than GetWindowText, which does not ask a window of another process.
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        5000, nullptr);
    return text;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[256] = {};
    GetClassNameW(hwnd, name, 256);
    return name;
}

struct FoundWindow {
    std::wstring title;
    HWND hwnd = nullptr;
};

BOOL CALLBACK MatchTitle(HWND hwnd, LPARAM found) {
    auto& wanted = *reinterpret_cast<FoundWindow*>(found);
    if (IsWindowVisible(hwnd) && TextOf(hwnd) == wanted.title) {
        wanted.hwnd = hwnd;
        return FALSE;
    }
    return TRUE;
}

std::vector<HWND> ChildrenOf(HWND parent) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// The children, each followed by its own descendants.
std::vector<HWND> DescendantsOf(HWND parent) {
    std::vector<HWND> descendants;
    for (HWND child : ChildrenOf(parent)) {
        descendants.push_back(child);
        const std::vector<HWND> below = DescendantsOf(child);
        descendants.insert(descendants.end(), below.begin(), below.end());
    }
    return descendants;
}

void PrintRect(const RECT& r) { std::printf("%ld %ld %ld %ld", r.left, r.top, r.right, r.bottom); }

// Prints a line of the label and the window's client area in screen coordinates; returns the
// area.
RECT PrintClientArea(const char* label, HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    std::printf("%s\t", label);
    PrintRect(client);
    std::printf("\n");
    return client;
}

void PrintControls(HWND window) {
    PrintClientArea("client", window);
    for (HWND child : DescendantsOf(window)) {
        RECT r{};
        GetWindowRect(child, &r);
        std::printf("control\t%s\t%s\t", Field(ClassOf(child)).c_str(),
                    Field(TextOf(child)).c_str());
        PrintRect(r);
        std::printf("\t%d\n", IsWindowVisible(child) ? 1 : 0);
    }
}

std::wstring Taken(BSTR text) {
    std::wstring taken = text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return taken;
}

// The role's name as the system spells it (GetRoleText), or its number.
std::wstring RoleText(const VARIANT& role) {
    if (role.vt != VT_I4) return {};
    wchar_t text[128] = {};
    if (GetRoleTextW(static_cast<DWORD>(role.lVal), text, 128) == 0)
        return std::to_wstring(role.lVal);
    return text;
}

void PrintAccessible(HWND hwnd, LONG object, const std::wstring& label) {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(object), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible))) ||
        accessible == nullptr) {
        std::printf("accessible\t%s\t(none)\t(none)\t(none)\n", Field(label).c_str());
        return;
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    BSTR description = nullptr;
    VARIANT role{};
    accessible->get_accName(self, &name);
    accessible->get_accDescription(self, &description);
    accessible->get_accRole(self, &role);
    std::printf("accessible\t%s\t%s\t%s\t%s\n", Field(label).c_str(), Field(RoleText(role)).c_str(),
                Field(Taken(name)).c_str(), Field(Taken(description)).c_str());
    VariantClear(&role);
    accessible->Release();
}

// The text box's lines as its own messages place them, which carry no pointers and so reach a
// window of another process: the next line's top is a line's bottom, and a line's last letter
// is its last character but blanks.
void PrintLines(HWND window) {
    for (HWND child : ChildrenOf(window)) {
        if (ClassOf(child) != L"Edit") continue;
        const RECT client = PrintClientArea("text", child);
        const auto at = [child](LRESULT index) {
            const LRESULT place =
                SendMessageW(child, EM_POSFROMCHAR, static_cast<WPARAM>(index), 0);
            POINT p{static_cast<short>(LOWORD(place)), static_cast<short>(HIWORD(place))};
            ClientToScreen(child, &p);
            return p;
        };
        const std::wstring text = TextOf(child);
        const auto count = static_cast<int>(SendMessageW(child, EM_GETLINECOUNT, 0, 0));
        std::vector<POINT> first, last;
        for (int line = 0; line < count; ++line) {
            const LRESULT start = SendMessageW(child, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
            LRESULT end = start + SendMessageW(child, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
            while (end > start + 1 && static_cast<std::size_t>(end) <= text.size() &&
                   text[static_cast<std::size_t>(end - 1)] == L' ')
                --end;
            first.push_back(at(start));
            last.push_back(at(std::max(end - 1, start)));
        }
        for (int line = 0; line < count; ++line) {
            const long top = first[line].y;
            const long bottom = line + 1 < count ? first[line + 1].y
                                : line > 0       ? top + (top - first[line - 1].y)
                                                 : client.bottom;
            std::printf("line\t%ld %ld %ld %ld\n", first[line].x, top, last[line].x, bottom);
        }
        return;
    }
}

void PrintNames(HWND window) {
    PrintAccessible(window, OBJID_WINDOW, L"window");
    PrintAccessible(window, OBJID_CLIENT, L"client");
    for (HWND child : ChildrenOf(window)) PrintAccessible(child, OBJID_CLIENT, ClassOf(child));
}

// A title from the command line, which comes in the system's code page; the tests' titles are
// ASCII.
std::wstring Widened(const char* text) {
    std::wstring wide;
    for (const char* c = text; *c != '\0'; ++c)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return wide;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::string(argv[1]) == "retitle")) {
        std::fprintf(stderr, "usage: e2e_window_probe controls|names|lines TITLE\n"
                             "       e2e_window_probe retitle TITLE NEW\n");
        return 1;
    }
    const std::string mode = argv[1];
    FoundWindow found;
    found.title = Widened(argv[2]);
    EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&found));
    if (found.hwnd == nullptr) {
        std::fprintf(stderr, "e2e_window_probe: no shown window titled \"%s\"\n", argv[2]);
        return 2;
    }
    if (mode == "controls") {
        PrintControls(found.hwnd);
    } else if (mode == "lines") {
        PrintLines(found.hwnd);
    } else if (mode == "retitle") {
        const std::wstring title = Widened(argv[3]);
        SendMessageTimeoutW(found.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()),
                            SMTO_ABORTIFHUNG, 5000, nullptr);
    } else {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        PrintNames(found.hwnd);
        CoUninitialize();
    }
    return 0;
}
