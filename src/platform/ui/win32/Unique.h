/*
 * Pairs each kind of handle with its empty value and the call that frees it, for the Unique
 * template to use. The call must match the allocator, or the heap is damaged.
 */
#pragma once
// Handle kinds of the user-interface backend, owned by the one RAII template.

#include <windows.h>
#include <shlobj.h>

#include "platform/files/UniqueHandle.h"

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
    // CommandLineToArgvW puts the pointer array and its strings in one block, so a single
    // LocalFree releases both.
    static void close(Handle h) { LocalFree(h); }
};
struct HeapBlockTraits {
    using Handle = void*;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { HeapFree(GetProcessHeap(), 0, h); }
};

using UniqueFont = Unique<FontTraits>;
using UniqueItemIdList = Unique<ItemIdListTraits>;
using UniqueArgv = Unique<ArgvTraits>;
using UniqueHeapBlock = Unique<HeapBlockTraits>;
