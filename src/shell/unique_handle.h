#pragma once
// The one move-only owner of a system handle: what closes it and which value means "none" come from
// its traits. The kernel's owners live here, the lowest layer, so that the backup store and the
// settings file use them too; the GDI and USER ones sit beside the widgets (widgets/win_handles.h).
#include <windows.h>

#include <cstddef>
#include <utility>

namespace quillet {

// Traits: static void Close(H), and static H Empty() when "none" is not the null value.
struct NullIsEmpty {
    static std::nullptr_t Empty() { return nullptr; }
};

template <class H, class Traits> class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(H h) : h_(h) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : h_(std::exchange(other.h_, Traits::Empty())) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other) {
            Reset();
            h_ = std::exchange(other.h_, Traits::Empty());
        }
        return *this;
    }
    H Get() const { return h_; }
    explicit operator bool() const { return h_ != Traits::Empty(); }
    void Reset(H h = Traits::Empty())
    {
        if (h_ != Traits::Empty())
            Traits::Close(h_);
        h_ = h;
    }
    // Gives the handle up without closing it: for a close whose error counts.
    H Release() { return std::exchange(h_, Traits::Empty()); }

private:
    H h_ = Traits::Empty();
};

// A file from CreateFileW: "none" is INVALID_HANDLE_VALUE.
struct FileTraits {
    static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { CloseHandle(h); }
};
// A process, thread or other kernel object: "none" is null.
struct KernelObjectTraits : NullIsEmpty {
    static void Close(HANDLE h) { CloseHandle(h); }
};
// A FindFirstFileW search: "none" is INVALID_HANDLE_VALUE.
struct FindTraits {
    static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { FindClose(h); }
};

using UniqueFile = UniqueHandle<HANDLE, FileTraits>;
using UniqueKernelObject = UniqueHandle<HANDLE, KernelObjectTraits>;
using UniqueFind = UniqueHandle<HANDLE, FindTraits>;

} // namespace quillet
