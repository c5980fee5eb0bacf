// The stand-in host's side of the BKA_ entry points: what a plug-in asked of it.
#pragma once

#include <windows.h>

namespace host {

// The version text that BKA_GetVersion hands out, until it is set.
constexpr char kDefaultVersionText[] = "2.80.00";

// The version text that BKA_GetVersion hands out.
void SetVersionText(const char* text);

// How often the plug-in called each of the two entry points it uses.
int VersionCalls();
int WindowHandleCalls();

// The windows BKA_GetWindowHandles reports, made on first use.
HWND MainWindow();

} // namespace host
