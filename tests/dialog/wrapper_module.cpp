#include "tests/dialog/wrapper_module.h"

#include "support/dialog/win_control.h"

namespace {

class NotingWrapper : public SButton {
public:
    NotingWrapper(HWND window, wrapper_module::Note note)
        : SButton(window)
        , Noted(note)
    {
    }

    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        Noted(this, message);
        return SButton::WindowProc(window, message, wParam, lParam);
    }

private:
    wrapper_module::Note Noted;
};

// Deletes itself once WM_NCDESTROY has been through it, as a wrapper that no
// dialog keeps may do.
class LeavingWrapper : public NotingWrapper {
public:
    using NotingWrapper::NotingWrapper;

    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const LRESULT result = NotingWrapper::WindowProc(window, message, wParam, lParam);
        if (message == WM_NCDESTROY)
            delete this;
        return result;
    }
};

} // namespace

extern "C" __declspec(dllexport) void* Wrap(HWND control, wrapper_module::Note note)
{
    return new NotingWrapper(control, note);
}

extern "C" __declspec(dllexport) void* WrapLeavingAtNcDestroy(HWND control, wrapper_module::Note note)
{
    return new LeavingWrapper(control, note);
}

extern "C" __declspec(dllexport) void Unwrap(void* wrapper)
{
    delete static_cast<NotingWrapper*>(wrapper);
}

extern "C" __declspec(dllexport) WNDPROC SubclassProcedure()
{
    return &SWinControl::SubclassProc;
}
