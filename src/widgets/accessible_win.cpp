/*
 * Serves a control's own accessible object: AnswerGetObject asks the system for the standard
 * client object, wraps it in a TAccessible holding a copy of the look, and hands that out through
 * LresultFromObject, falling back to the default procedure whenever a step fails. TAccessible
 * passes every call to the standard object except name, description, role and default action for
 * the object itself, where a set look value wins, and the state, to which the look's bits are
 * added. ServeAccessibleLook puts a heap copy of the look on a subclass, which ServeLookProc uses
 * for each WM_GETOBJECT and frees on WM_NCDESTROY.
 */
#include "widgets/accessible.h"

#include <commctrl.h>
#include <oleacc.h>

#include <memory>
#include <new>

namespace quillet {

namespace {

// IAccessible, spelled out: the one oleacc marshals with (some toolchains' libraries disagree).
constexpr IID kIidAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// Only a VT_I4 child naming the object itself counts; any other child or variant type goes to the
// standard object unchanged.
bool IsSelf(const VARIANT& child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// Every caller checks that value is set first. The copy keeps the exact length, so an empty text
// set in the look still overrides the standard one; the client frees the BSTR.
HRESULT PutString(const std::optional<std::wstring>& value, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(value->data(), static_cast<UINT>(value->size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Forwards everything to the standard object but what the look sets for the object itself.
class TAccessible final : public IAccessible {
public:
    // Takes over one reference to standard, given up only in the destructor; the look is a copy of
    // its own, so the caller's may go away.
    TAccessible(IAccessible* standard, TAccessibleLook look) : standard_(standard), look_(std::move(look)) {}
    TAccessible(const TAccessible&) = delete;
    TAccessible& operator=(const TAccessible&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // These three identities are this object itself, so a client asking for any of them gets
        // the look.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, kIidAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        // The window and the children's list are the standard object's. Nothing else is passed on: an
        // interface of the standard object (a service provider, say) would answer without the look.
        if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IEnumVARIANT))
            return standard_->QueryInterface(riid, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    // Starts from the creator's single reference; the object deletes itself when the count reaches
    // zero, and the private destructor leaves Release as the only way to end it.
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
    // Type information and late-bound calls belong to the standard object, which knows nothing of
    // the look; only the IAccessible methods below apply it.
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID lcid, ITypeInfo** info) override
    {
        return standard_->GetTypeInfo(i, lcid, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT n, LCID lcid, DISPID* ids) override
    {
        return standard_->GetIDsOfNames(riid, names, n, lcid, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* info, UINT* arg) override
    {
        return standard_->Invoke(id, riid, lcid, flags, params, result, info, arg);
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return standard_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
    {
        return standard_->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        if (IsSelf(child) && look_.name)
            return PutString(look_.name, name);
        return standard_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override
    {
        if (IsSelf(child) && look_.description)
            return PutString(look_.description, text);
        return standard_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        // A role of 0 means the look sets none, so the standard object's role is kept.
        if (IsSelf(child) && look_.role) {
            if (!role)
                return E_POINTER;
            VariantInit(role);
            role->vt = VT_I4;
            role->lVal = look_.role;
            return S_OK;
        }
        return standard_->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        // The standard state comes first; bits are only added, and only when it succeeded with a
        // VT_I4, so the look can never clear a state the standard object reports.
        const HRESULT hr = standard_->get_accState(child, state);
        if (SUCCEEDED(hr) && IsSelf(child) && state && state->vt == VT_I4)
            state->lVal |= look_.addState;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override
    {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override
    {
        return standard_->get_accKeyboardShortcut(child, keys);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        if (IsSelf(child) && look_.defaultAction)
            return PutString(look_.defaultAction, action);
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override
    {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* w, long* h, VARIANT child) override
    {
        return standard_->accLocation(x, y, w, h, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long dir, VARIANT start, VARIANT* end) override
    {
        return standard_->accNavigate(dir, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override
    {
        return standard_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        // Only a look with a default action answers for itself; the button's window is found
        // through the standard object's IOleWindow.
        if (IsSelf(child) && look_.defaultAction) {
            // A button's default action is a click: the parent hears it as from the button itself.
            HWND wnd = nullptr;
            IOleWindow* window = nullptr;
            if (SUCCEEDED(standard_->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window)))) {
                window->GetWindow(&wnd);
                window->Release();
            }
            // Nor while its window is disabled under a box, a dialog or a copy's progress: a command
            // would start on top of the one running.
            if (!wnd || !IsWindowEnabled(wnd) || !IsWindowEnabled(GetAncestor(wnd, GA_ROOT)))
                return E_FAIL;
            // Posted rather than sent, so the command runs from the parent's message loop after
            // this call returns, reaching it as BN_CLICKED with the button's identifier and
            // handle.
            PostMessageW(GetParent(wnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(wnd), BN_CLICKED),
                         reinterpret_cast<LPARAM>(wnd));
            return S_OK;
        }
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override
    {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return standard_->put_accValue(child, value);
    }

private:
    ~TAccessible() { standard_->Release(); }
    // The creator's reference: AnswerGetObject drops it once the result holds its own.
    LONG refs_ = 1;
    IAccessible* standard_;
    TAccessibleLook look_;
};

// Identifies this subclass on the control, so that RemoveWindowSubclass takes off exactly this
// one.
constexpr UINT_PTR kSubclassId = 0x51AC;

// data is the look that ServeAccessibleLook handed to the subclass; this procedure owns it from
// then on.
LRESULT CALLBACK ServeLookProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data)
{
    auto* look = reinterpret_cast<TAccessibleLook*>(data);
    switch (msg) {
    case WM_GETOBJECT:
        // Only the client object has a look; the others are the button's own.
        if (static_cast<LONG>(lParam) == OBJID_CLIENT)
            return AnswerGetObject(wnd, wParam, lParam, *look, &DefSubclassProc);
        break;
    // The last message a window gets: the subclass comes off before its look is freed, and the
    // message still goes on down the chain below.
    case WM_NCDESTROY:
        RemoveWindowSubclass(wnd, &ServeLookProc, id);
        delete look;
        break;
    default:
        break;
    }
    return DefSubclassProc(wnd, msg, wParam, lParam);
}

} // namespace

// Each failure path answers as the default procedure would, so a reader always gets at least the
// standard object.
LRESULT AnswerGetObject(HWND wnd, WPARAM wParam, LPARAM lParam, const TAccessibleLook& look, TDefaultProc byDefault)
{
    if (static_cast<LONG>(lParam) != OBJID_CLIENT)
        return byDefault(wnd, WM_GETOBJECT, wParam, lParam);
    IAccessible* standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(wnd, OBJID_CLIENT, kIidAccessible, reinterpret_cast<void**>(&standard))) ||
        !standard)
        return byDefault(wnd, WM_GETOBJECT, wParam, lParam);
    // Without exceptions, so a lack of memory inside a window procedure falls back instead of
    // throwing out of it.
    auto* object = new (std::nothrow) TAccessible(standard, look);
    if (!object) {
        standard->Release();
        return byDefault(wnd, WM_GETOBJECT, wParam, lParam);
    }
    // The result holds its own reference; ours ends here.
    const LRESULT result = LresultFromObject(kIidAccessible, wParam, static_cast<IAccessible*>(object));
    // When LresultFromObject has failed, this release is the last one and deletes the object,
    // which in turn releases the standard object.
    object->Release();
    // A failure (no COM on this thread, say) would reach the reader as an error: the standard object
    // is better than none.
    if (FAILED(static_cast<HRESULT>(result)))
        return byDefault(wnd, WM_GETOBJECT, wParam, lParam);
    return result;
}

// The subclass owns a copy of the look, so the caller's may go away at once.
bool ServeAccessibleLook(HWND control, const TAccessibleLook& look)
{
    auto owned = std::make_unique<TAccessibleLook>(look);
    if (!SetWindowSubclass(control, &ServeLookProc, kSubclassId, reinterpret_cast<DWORD_PTR>(owned.get())))
        return false;
    // Ownership passes to the subclass only after SetWindowSubclass succeeded; on failure the
    // unique pointer frees the copy.
    owned.release();
    return true;
}

} // namespace quillet
