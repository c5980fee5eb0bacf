#include "support/dialog/dialog.h"

#include "support/dialog/resize_listener.h"

SDialog* g_pendingDialog = nullptr;

const std::uint16_t kStandardCommandIds[kStandardCommandCount] = {
    IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDCLOSE, IDHELP, IDTRYAGAIN, IDCONTINUE, IDTIMEOUT
};

SDialog::SDialog(HINSTANCE instance, HWND owner, std::uint32_t templateId)
    : Instance(instance)
    , TemplateId(templateId)
    , ResultId(0)
    , Window(nullptr)
    , Owner(owner)
    , SpareWord(0)
    , Listener()
    , RecordedOwner(nullptr)
{
}

SDialog::~SDialog() = default;

INT_PTR SDialog::ShowModal()
{
    ResultId = 0;
    // The last showing's window is gone, and the platform may have given its
    // handle to another window since; so may the parent it recorded as Owner.
    // An owner that anyone else set, before this showing or at construction,
    // is the one this showing runs with.
    Window = nullptr;
    if (Owner == RecordedOwner)
        Owner = nullptr;
    RecordedOwner = nullptr;
    // The object does not travel in the creation parameter: the dialog procedure
    // takes it from here at the first message, which may come before WM_INITDIALOG.
    g_pendingDialog = this;
    return DialogBoxParamA(Instance, MAKEINTRESOURCEA(TemplateId & 0xFFFF), Owner, &SDialog::DialogProc, 0);
}

INT_PTR CALLBACK SDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* dialog = reinterpret_cast<SDialog*>(GetWindowLongA(window, GWL_USERDATA));
    if (!dialog) {
        dialog = g_pendingDialog;
        SetWindowLongA(window, GWL_USERDATA, reinterpret_cast<LONG>(dialog));
        g_pendingDialog = nullptr;
        if (!dialog)
            return 0;
    }
    if (!dialog->Window)
        dialog->Window = window;
    if (!dialog->Owner)
        dialog->Owner = dialog->RecordedOwner = GetParent(window);

    switch (message) {
    case WM_SIZE:
        return dialog->OnSize(window, WM_SIZE, wParam, lParam);
    case WM_INITDIALOG: {
        INT_PTR result = dialog->OnInitDialog(window);
        // Posted, so that it arrives once the modal loop runs; it carries the
        // outer size, unlike the platform's own WM_SIZE with the client size.
        RECT outer;
        GetWindowRect(window, &outer);
        PostMessageA(window, WM_SIZE, 0, MAKELPARAM(outer.right - outer.left, outer.bottom - outer.top));
        return result;
    }
    case WM_COMMAND:
        return dialog->RouteCommand(window, wParam, HIWORD(wParam), lParam);
    default:
        return dialog->OnMessage(window, message, wParam, lParam);
    }
}

INT_PTR SDialog::RouteCommand(HWND window, WPARAM wParam, UINT code, LPARAM lParam)
{
    const std::uint16_t id = LOWORD(wParam);
    std::int32_t standardId = 0;
    for (std::uint16_t candidate : kStandardCommandIds) {
        if (candidate == id) {
            standardId = id;
            break;
        }
    }
    INT_PTR result = OnCommand(window, wParam, code, lParam);
    // Exactly 1: other nonzero answers do not count as handled here.
    if (result == 1)
        ResultId = standardId;
    return result;
}

INT_PTR SDialog::OnMessage(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

INT_PTR SDialog::OnSize(HWND window, UINT, WPARAM, LPARAM)
{
    if (Listener)
        Listener->OnResize(window);
    return 0;
}

INT_PTR SDialog::OnInitDialog(HWND)
{
    return 1;
}

INT_PTR SDialog::OnCommand(HWND, WPARAM, UINT, LPARAM)
{
    return 0;
}
