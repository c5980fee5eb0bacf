// What a dialog or a wrapped control tells when its window changes size.
#pragma once

#include <windows.h>

class SResizeListener {
public:
    virtual ~SResizeListener() = default;
    // The window whose size changed.
    virtual void OnResize(HWND window) = 0;
};
