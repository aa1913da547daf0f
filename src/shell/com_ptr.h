#pragma once
// Move-only ownership of COM interface pointers and of one thread's COM initialisation (Windows only).
#include <utility>

#include <objbase.h>

namespace quillet {

template <class T> class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { Reset(); }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        if (this != &other) {
            Reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    T* Get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // The out-parameter of a call that hands over a new reference; whatever was held is released first.
    T** Put() noexcept
    {
        Reset();
        return &p_;
    }
    void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }

    void Reset() noexcept
    {
        if (p_) {
            p_->Release();
            p_ = nullptr;
        }
    }

private:
    T* p_ = nullptr;
};

// CoInitialize for the lifetime of the scope. CoUninitialize is called only when the initialisation
// counted (S_OK or S_FALSE): after RPC_E_CHANGED_MODE the thread keeps its own apartment, which a
// stray CoUninitialize would tear down under its owner.
class ComScope {
public:
    ComScope() noexcept : hr_(CoInitialize(nullptr)) {}
    // CoInitializeEx with these flags (COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE before
    // ShellExecuteEx, as its documentation asks).
    explicit ComScope(DWORD coinit) noexcept : hr_(CoInitializeEx(nullptr, coinit)) {}
    ~ComScope()
    {
        if (SUCCEEDED(hr_))
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

    // COM can be used on the thread: initialised here, or already in an apartment of its own.
    bool Usable() const noexcept { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT hr_;
};

} // namespace quillet
