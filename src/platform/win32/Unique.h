#pragma once
// The Windows handle kinds of the platform layer, each a one-line traits
// struct for the one RAII owner (platform/files/UniqueHandle.h), which the
// Linux file services share.

#include <windows.h>
#include <objbase.h>
#include <shtypes.h>

#include "platform/files/UniqueHandle.h"

struct FileTraits {
    using Handle = HANDLE;
    // CreateFileW reports failure with this value, not with null.
    static Handle invalid() { return INVALID_HANDLE_VALUE; }
    static void close(Handle h) { CloseHandle(h); }
};
struct FindTraits {
    using Handle = HANDLE;
    static Handle invalid() { return INVALID_HANDLE_VALUE; }
    // Search handles need FindClose; CloseHandle does not release them.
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
    // The font must not be selected into a device context at this point.
    static void close(Handle h) { DeleteObject(h); }
};
struct ItemIdListTraits {
    using Handle = PIDLIST_ABSOLUTE;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { CoTaskMemFree(h); }
};
struct HeapBlockTraits {
    using Handle = void*;
    static Handle invalid() { return nullptr; }
    // Fits only blocks allocated from the process heap, not from another heap.
    static void close(Handle h) { HeapFree(GetProcessHeap(), 0, h); }
};
struct HookTraits {
    using Handle = HHOOK;
    static Handle invalid() { return nullptr; }
    static void close(Handle h) { UnhookWindowsHookEx(h); }
};

using UniqueFile = Unique<FileTraits>;
using UniqueSearch = Unique<FindTraits>;
using UniqueModule = Unique<ModuleTraits>;
using UniqueFont = Unique<FontTraits>;
using UniqueItemIdList = Unique<ItemIdListTraits>;
using UniqueHeapBlock = Unique<HeapBlockTraits>;
using UniqueHook = Unique<HookTraits>;
