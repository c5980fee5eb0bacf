// A second module built from the dialog layer's sources, to be loaded beside
// the test program's own copy under names of its own (wrapper-module-a.dll,
// wrapper-module-b.dll). Its exports, looked up by name.
#pragma once

#include <windows.h>

namespace wrapper_module {

// Told of each message that a wrapper of the module sees, with the wrapper's address.
using Note = void (*)(const void* wrapper, UINT message);

// A wrapper of the module's own on the control (an SButton that notes each
// message); the test never looks inside it. Wrap's stays until Unwrap;
// WrapLeavingAtNcDestroy's deletes itself at the control's WM_NCDESTROY.
using WrapProc = void* (*)(HWND control, Note note);
using UnwrapProc = void (*)(void* wrapper);
// The module's SWinControl::SubclassProc.
using SubclassProcedureProc = WNDPROC (*)();

} // namespace wrapper_module
