// What assistive technology (a screen reader, say) reads of a control, through Microsoft Active
// Accessibility, which UI Automation reads too. A control whose name, description or role is
// not the system's answers WM_GETOBJECT for its client area with the system's own accessible
// object for it (CreateStdAccessibleObject), of which a thin wrapper replaces those three and
// hands every other question on. (Dynamic annotation, IAccPropServices, would say the same in
// fewer lines, but Wine does not implement it.)
//
// oleacc, ole32 and oleaut32 are loaded at the first question, from the system's folder: a
// program that nobody reads with assistive technology never loads them.
#include "platform/win32/win32_controls.h"

#include <commctrl.h>
#include <oleacc.h>

#include <atomic>
#include <utility>

namespace platform::win32 {
namespace {

constexpr UINT_PTR kAccessibleSubclassId = 0x41;

// The calls of the libraries of accessibility and COM, once loaded; all null where any is
// missing.
struct AccessibilityCalls {
    using CreateStdAccessibleObjectCall = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
    using LresultFromObjectCall = LRESULT(WINAPI*)(REFIID, WPARAM, IUnknown*);
    using CoInitializeExCall = HRESULT(WINAPI*)(void*, DWORD);
    using SysAllocStringCall = BSTR(WINAPI*)(const OLECHAR*);

    CreateStdAccessibleObjectCall createStandard = nullptr;
    LresultFromObjectCall lresultFromObject = nullptr;
    SysAllocStringCall sysAllocString = nullptr;

    static const AccessibilityCalls& Get() {
        static const AccessibilityCalls calls = Load();
        return calls;
    }

private:
    static AccessibilityCalls Load() {
        AccessibilityCalls calls;
        HMODULE oleacc = SystemLibrary(L"oleacc.dll");
        HMODULE ole32 = SystemLibrary(L"ole32.dll");
        HMODULE oleaut32 = SystemLibrary(L"oleaut32.dll");
        const auto initialize = FunctionOf<CoInitializeExCall>(ole32, "CoInitializeEx");
        calls.createStandard =
            FunctionOf<CreateStdAccessibleObjectCall>(oleacc, "CreateStdAccessibleObject");
        calls.lresultFromObject = FunctionOf<LresultFromObjectCall>(oleacc, "LresultFromObject");
        calls.sysAllocString = FunctionOf<SysAllocStringCall>(oleaut32, "SysAllocString");
        // The objects are handed over by COM, in the window thread's apartment (one the thread
        // is in already will do), which stays for the program's life.
        const HRESULT initialized =
            initialize != nullptr ? initialize(nullptr, COINIT_APARTMENTTHREADED) : E_FAIL;
        if ((FAILED(initialized) && initialized != RPC_E_CHANGED_MODE) ||
            calls.createStandard == nullptr || calls.lresultFromObject == nullptr ||
            calls.sysAllocString == nullptr)
            return AccessibilityCalls{};
        return calls;
    }
};

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The system's object for a control, with the control's own name, description and role.
class AnnotatedAccessible final : public IAccessible {
public:
    AnnotatedAccessible(IAccessible* standard, AccessibleFacts facts)
        : standard_(standard), facts_(std::move(facts)) {}
    AnnotatedAccessible(const AnnotatedAccessible&) = delete;
    AnnotatedAccessible& operator=(const AnnotatedAccessible&) = delete;

    // IUnknown: this object is the IAccessible; any other interface (IOleWindow,
    // IEnumVARIANT, ...) is the system object's.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) ||
            iid == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        return standard_->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IDispatch, as the system's object.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return standard_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* wrongArgument) override {
        return standard_->Invoke(id, iid, locale, flags, parameters, result, exception,
                                 wrongArgument);
    }

    // What this object changes.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!IsSelf(child) || facts_.name.empty()) return standard_->get_accName(child, name);
        return Text(facts_.name, name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (!IsSelf(child) || facts_.description.empty())
            return standard_->get_accDescription(child, description);
        return Text(facts_.description, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!IsSelf(child) || facts_.role == 0) return standard_->get_accRole(child, role);
        if (role == nullptr) return E_INVALIDARG;
        role->vt = VT_I4;
        role->lVal = facts_.role;
        return S_OK;
    }

    // The rest, as the system's object.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        return standard_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return standard_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG how, VARIANT child) override {
        return standard_->accSelect(how, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        return standard_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

private:
    ~AnnotatedAccessible() { standard_->Release(); }

    static HRESULT Text(const std::wstring& text, BSTR* out) {
        if (out == nullptr) return E_INVALIDARG;
        *out = AccessibilityCalls::Get().sysAllocString(text.c_str());
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    IAccessible* standard_;
    const AccessibleFacts facts_;
    std::atomic<ULONG> references_{1};
};

LRESULT AnswerGetObject(HWND control, WPARAM flags, const AccessibleFacts& facts) {
    const AccessibilityCalls& calls = AccessibilityCalls::Get();
    IAccessible* standard = nullptr;
    if (calls.createStandard == nullptr ||
        FAILED(calls.createStandard(control, OBJID_CLIENT, __uuidof(IAccessible),
                                    reinterpret_cast<void**>(&standard))))
        return 0;
    auto* annotated = new AnnotatedAccessible(standard, facts);
    const LRESULT result = calls.lresultFromObject(__uuidof(IAccessible), flags, annotated);
    annotated->Release();  // LresultFromObject holds its own reference
    return result;
}

LRESULT CALLBACK AccessibleProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                UINT_PTR, DWORD_PTR facts) noexcept {
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT) {
        try {
            const auto& kept = *reinterpret_cast<const AccessibleFacts*>(facts);
            if (const LRESULT answer = AnswerGetObject(control, wParam, kept); answer != 0)
                return answer;
        } catch (...) {
            // No room for the object: the system's own answers then.
        }
    } else if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(control, AccessibleProc, kAccessibleSubclassId);
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace

void SetAccessibleFacts(HWND control, const AccessibleFacts& facts) {
    // Installed again, the subclass keeps its place and takes the facts given now.
    if (!SetWindowSubclass(control, AccessibleProc, kAccessibleSubclassId,
                           reinterpret_cast<DWORD_PTR>(&facts)))
        return;
    // Whoever reads the control now asks again.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control, OBJID_CLIENT, CHILDID_SELF);
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace platform::win32
