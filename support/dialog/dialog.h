// Modal dialogs from dialog templates in a module's resources.
//
// One SDialog object stands behind one dialog window. ShowModal leaves the
// object in g_pendingDialog; the first message that reaches DialogProc for the
// new window moves it into the window's user-data slot, where every later
// message finds it and goes to one of the virtual handlers below. Each handler's
// result is the dialog procedure's result.
//
// A derived dialog creates the wrappers of its controls (support/dialog/win_control.h)
// in OnInitDialog and owns them (in unique_ptr members, say, which go before
// the base); ends the dialog from OnCommand with EndDialog and returns 1 for
// each command it handled, 0 for the rest; and reads an edit field by
// RefreshText and GetText before it ends. The base class ends no dialog by
// itself, not even for IDOK.
//
// Everything runs on the thread that calls ShowModal: g_pendingDialog has no lock,
// so only one thread at a time may show dialogs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

class SResizeListener;

class SDialog {
public:
    SDialog(HINSTANCE instance, HWND owner, std::uint32_t templateId);

    SDialog(const SDialog&) = delete;
    SDialog& operator=(const SDialog&) = delete;

    // The code given to EndDialog, or the platform's failure value when the
    // dialog cannot be created (-1; 0 for an owner that is no window). Each
    // showing starts afresh: Window cleared, and Owner too when it holds the
    // parent that the last showing recorded; an Owner set otherwise stays.
    INT_PTR ShowModal();

    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Calls OnCommand; when it answers exactly 1, ResultId becomes the command's
    // identifier if it is a standard one, 0 otherwise.
    INT_PTR RouteCommand(HWND window, WPARAM wParam, UINT code, LPARAM lParam);

    // Slot order is fixed, the destructor last: why, and who reads by slot,
    // support/dialog/win_control.h says under Fixed layouts.
    virtual INT_PTR OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual INT_PTR OnSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual INT_PTR OnInitDialog(HWND window);
    virtual INT_PTR OnCommand(HWND window, WPARAM wParam, UINT code, LPARAM lParam);
    virtual ~SDialog();

    // Member order is fixed, as the slot order is.
    HINSTANCE Instance;
    // Only the low 16 bits name the template: templates are never named by a string.
    std::uint32_t TemplateId;
    std::int32_t ResultId;
    // Both recorded by DialogProc while null during a showing; after it, Window
    // still names the destroyed window.
    HWND Window;
    HWND Owner;
    std::uint32_t SpareWord;
    // Owned: the dialog destroys it. A unique_ptr has the layout of the plain
    // pointer that the fixed layout holds here.
    std::unique_ptr<SResizeListener> Listener;

private:
    // The parent that DialogProc recorded as Owner during the last showing;
    // null when it recorded none.
    HWND RecordedOwner;
};

static_assert(sizeof(std::unique_ptr<SResizeListener>) == sizeof(void*));

// The dialog whose window is being created; the first message takes it.
extern SDialog* g_pendingDialog;

// The commands whose identifier RouteCommand records in ResultId; any other
// handled command records 0. Only whether an identifier is here counts.
constexpr int kStandardCommandCount = 12;
extern const std::uint16_t kStandardCommandIds[kStandardCommandCount];
