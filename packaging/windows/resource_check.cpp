// Checks the resources that QMW260.rc gives a program, from inside a program built with them:
// the icon is there under the name the backends look for, and the manifest is there and in
// force, so that the common controls the program loads are those of version 6, which Windows
// (and Wine) serve from their side-by-side store only to programs whose manifest asks for them;
// and the manifest declares awareness of each monitor's scale; the Windows versions it names are
// in force, so that Windows tells the program its true version; and the version resource holds
// what Explorer's Properties show, with the release's version. Prints what it finds and exits
// non-zero when something is missing.
#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

#include "qmw260_version.h"

namespace {

bool HasIcon() {
    return LoadImageW(GetModuleHandleW(nullptr), L"IDI_ICON1", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE) !=
           nullptr;
}

bool HasManifest() {
    return FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) != nullptr;
}

std::wstring Lowered(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Where the comctl32.dll that this process gets comes from, in lower case.
std::wstring CommonControlsPath() {
    HMODULE library = LoadLibraryW(L"comctl32.dll");
    if (library == nullptr) return {};
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(library, path, MAX_PATH);
    FreeLibrary(library);
    return Lowered(std::wstring(path, length));
}

// The side-by-side store keeps version 6 in a folder named like
// amd64_microsoft.windows.common-controls_6595b64144ccf1df_6.0.<build>_...
bool IsVersion6(const std::wstring& path) {
    return path.find(L"\\winsxs\\") != std::wstring::npos &&
           path.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.") !=
               std::wstring::npos;
}

// The manifest's text, as the program carries it.
std::string ManifestText() {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return {};
    return std::string(static_cast<const char*>(bytes), SizeofResource(nullptr, found));
}

// Awareness of each monitor's scale is declared, the newer form first. (Whether it is in force
// cannot be seen under Wine, which treats every program as aware of each monitor's scale.)
bool DeclaresPerMonitorDpiAwareness(const std::string& manifest) {
    const std::size_t element = manifest.find("<dpiAwareness ");
    return element != std::string::npos &&
           manifest.find(">PerMonitorV2", element) != std::string::npos &&
           manifest.find("<dpiAware ") != std::string::npos;
}

// Without supportedOS entries for Windows 8.1 and 10, Windows (and Wine) report version 6.2 to
// GetVersionExW; RtlGetVersion always tells the truth.
bool ToldTrueWindowsVersion() {
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    const auto rtl_get_version = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW truth{};
    OSVERSIONINFOW told{};
    truth.dwOSVersionInfoSize = told.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    if (rtl_get_version == nullptr || rtl_get_version(&truth) != 0) return false;
    if (!GetVersionExW(&told)) return false;
    std::printf("Windows version %lu.%lu, told %lu.%lu\n", truth.dwMajorVersion,
                truth.dwMinorVersion, told.dwMajorVersion, told.dwMinorVersion);
    return told.dwMajorVersion == truth.dwMajorVersion &&
           told.dwMinorVersion == truth.dwMinorVersion;
}

// The program's version resource, read as Explorer reads it.
std::vector<char> VersionResource() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::vector<char> block(GetFileVersionInfoSizeW(path, nullptr));
    if (block.empty() || !GetFileVersionInfoW(path, 0, static_cast<DWORD>(block.size()),
                                              block.data())) {
        block.clear();
    }
    return block;
}

std::wstring VersionString(std::vector<char>& block, const wchar_t* name) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (block.empty() || !VerQueryValueW(block.data(), key.c_str(), &value, &length) ||
        length == 0) {
        return {};
    }
    return static_cast<const wchar_t*>(value);
}

// Each string that Explorer shows is there, and the versions are the release's.
bool HasVersionResource() {
    std::vector<char> block = VersionResource();
    bool ok = !block.empty();
    for (const wchar_t* name : {L"CompanyName", L"FileDescription", L"LegalCopyright",
                                L"ProductName"}) {
        const std::wstring value = VersionString(block, name);
        std::printf("%ls: %ls\n", name, value.c_str());
        ok = ok && !value.empty();
    }
    for (const wchar_t* name : {L"FileVersion", L"ProductVersion"}) {
        const std::wstring value = VersionString(block, name);
        std::printf("%ls: %ls\n", name, value.c_str());
        ok = ok && value == L"" QMW260_VERSION_TEXT;
    }
    return ok;
}

bool Report(const char* what, bool ok) {
    std::printf("%-48s %s\n", what, ok ? "yes" : "NO");
    return ok;
}

}  // namespace

int main() {
    bool ok = Report("icon IDI_ICON1 present", HasIcon());
    ok = Report("application manifest (RT_MANIFEST 1) present", HasManifest()) && ok;
    const std::wstring path = CommonControlsPath();
    std::printf("common controls loaded from %ls\n", path.c_str());
    ok = Report("common controls of version 6 in use", IsVersion6(path)) && ok;
    ok = Report("manifest declares per-monitor DPI awareness",
                DeclaresPerMonitorDpiAwareness(ManifestText())) && ok;
    ok = Report("supported Windows versions in force", ToldTrueWindowsVersion()) && ok;
    ok = Report("version resource with the release's version", HasVersionResource()) && ok;
    return ok ? 0 : 1;
}
