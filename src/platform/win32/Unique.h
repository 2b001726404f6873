#pragma once
// One RAII owner for every kind of OS handle the platform layer holds; each
// kind is a one-line traits struct. (INVALID_HANDLE_VALUE cannot be a
// template argument under GCC, so the invalid value lives in the traits.)

#include <utility>

#include <windows.h>
#include <objbase.h>
#include <shtypes.h>

template <class Traits>
class Unique {
public:
    using Handle = typename Traits::Handle;
    Unique() = default;
    explicit Unique(Handle h) : h_(h) {}
    ~Unique() { reset(); }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    Unique(Unique&& o) noexcept : h_(o.release()) {}
    Unique& operator=(Unique&& o) noexcept {
        reset(o.release());
        return *this;
    }
    void reset(Handle h = Traits::invalid()) {
        if (h_ != Traits::invalid()) Traits::close(h_);
        h_ = h;
    }
    Handle release() { return std::exchange(h_, Traits::invalid()); }
    Handle get() const { return h_; }
    explicit operator bool() const { return h_ != Traits::invalid(); }

private:
    Handle h_ = Traits::invalid();
};

struct FileTraits {
    using Handle = HANDLE;
    static Handle invalid() { return INVALID_HANDLE_VALUE; }
    static void close(Handle h) { CloseHandle(h); }
};
struct FindTraits {
    using Handle = HANDLE;
    static Handle invalid() { return INVALID_HANDLE_VALUE; }
    static void close(Handle h) { FindClose(h); }
};
struct ModuleTraits {
    using Handle = HMODULE;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { FreeLibrary(h); }
};
struct FontTraits {
    using Handle = HFONT;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { DeleteObject(h); }
};
struct ItemIdListTraits {
    using Handle = PIDLIST_ABSOLUTE;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { CoTaskMemFree(h); }
};
struct ArgvTraits {
    using Handle = LPWSTR*;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { LocalFree(h); }
};
struct HeapBlockTraits {
    using Handle = void*;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { HeapFree(GetProcessHeap(), 0, h); }
};

using UniqueFile = Unique<FileTraits>;
using UniqueSearch = Unique<FindTraits>;
using UniqueModule = Unique<ModuleTraits>;
using UniqueFont = Unique<FontTraits>;
using UniqueItemIdList = Unique<ItemIdListTraits>;
using UniqueArgv = Unique<ArgvTraits>;
using UniqueHeapBlock = Unique<HeapBlockTraits>;
