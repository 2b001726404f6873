#pragma once
// What the driver and its hook DLL share: the request message and the buffer
// the hook fills with the program's menu.
#include <windows.h>

constexpr const wchar_t* kKvMenuDumpName = L"KvDriver.MenuDump";
constexpr const wchar_t* kKvMenuDumpMessage = L"KvDriver.DumpMenu";

struct KvMenuDump {
    LONG ready;
    wchar_t text[16384];
};
