// What the plug-in and the host exchange, written down once.
//
// The host loads Orvane.dll into its own process and calls the sixteen BKC_
// exports (frame/exports.h) on its own threads. The plug-in calls back through
// BKA_ entry points that the host's executable exports; HostApiTable
// (frame/host_api_table.h) holds their addresses. Only two of them are ever
// called, so only those two have a real signature here.
#pragma once

#include <windows.h>

// Every callback argument the plug-in passes through without looking at it is
// one 32-bit value.
using HostArg = LONG_PTR;

// Placeholder type of the host entry points the plug-in looks up but never calls.
using HostEntryPoint = void(WINAPI*)();

// Returns the host's version as a NUL-terminated text, readable at once.
using BKA_GetVersionProc = LPCSTR(WINAPI*)();

// Fills four window-handle variables; the first receives the host's main window.
using BKA_GetWindowHandlesProc = int(WINAPI*)(HWND* main, HWND* tree, HWND* list, HWND* view);

// The record BKC_OnPlugInInfo hands over. The name, vendor and version fields
// have 80 bytes each. The host does not state the description's size: the
// plug-in takes it as 256 bytes and writes no more than that.
constexpr int kInfoFieldCapacity = 80;
constexpr int kInfoDescriptionCapacity = 256;

struct PlugInInfoRecord {
    char Name[kInfoFieldCapacity];
    char Vendor[kInfoFieldCapacity];
    char Version[kInfoFieldCapacity];
    char Description[kInfoDescriptionCapacity];
};
