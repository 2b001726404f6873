#pragma once
// What the driver and its hook DLL share: the request messages and the
// buffer the hook fills with its answer.
#include <windows.h>

constexpr const wchar_t* kKvMenuDumpName = L"KvDriver.MenuDump";
constexpr const wchar_t* kKvMenuDumpMessage = L"KvDriver.DumpMenu";
// Sent to a control: its font as "lfHeight tmHeight width-of-0" in pixels.
constexpr const wchar_t* kKvFontMessage = L"KvDriver.DescribeFont";

struct KvMenuDump {
    LONG ready;
    wchar_t text[16384];
};
