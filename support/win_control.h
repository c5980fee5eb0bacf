// Wrappers around child controls of a dialog.
//
// Constructing a wrapper subclasses the control at once: it records the
// control's parent, copies its text, rides on the window's user-data slot and
// puts SubclassProc in front of the previous window procedure. WM_SIZE goes to
// the Listener when there is one, WM_COMMAND to the parent; everything else
// passes on to the previous procedure.
//
// One static procedure serves every wrapper, so it may sit in a control's chain
// only once: a second pass through it could not tell which wrapper comes next,
// and would loop. A control that already runs it carries a window property with
// the procedure beneath it. A wrapper made for such a control joins the ones
// already there instead: the user-data slot names the newest, each passes on to
// the one made before it, and the oldest to the procedure beneath. A control
// that cannot take the property is left unwrapped (Attached stays false).
//
// The destructor takes the wrapper out of that line and releases the text; it
// leaves the Listener alone. The procedure beneath goes back only when no
// wrapper is left and nobody has subclassed the control since: otherwise the
// later subclasser still calls SubclassProc, which then forwards to the
// procedure beneath by itself. Once the control is destroyed its wrappers no
// longer touch the handle, which the platform may soon give to another window.
#pragma once

#include <windows.h>

#include <cstdint>

class SResizeListener;

class SWinControl {
public:
    explicit SWinControl(HWND window);

    SWinControl(const SWinControl&) = delete;
    SWinControl& operator=(const SWinControl&) = delete;

    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Slot order is fixed: the destructor sits between WindowProc and Attach.
    virtual LRESULT OnSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual ~SWinControl();
    // On a wrapper that serves a control already, first takes it off that one.
    virtual void Attach(HWND window);
    // Brings Text up to date with the control's current text.
    virtual void RefreshText();

    // Member order is fixed.
    std::uint32_t SpareWord1;
    HWND Window;
    HWND Parent;
    std::uint32_t SpareWord2;
    // Owned; a heap block of at least the text's length plus one byte: exactly
    // that after RefreshText replaced it, larger after a shorter text was
    // written over it or when the control reported more than it held.
    char* Text;
    std::uint32_t ParamWords[10];
    // Not owned.
    SResizeListener* Listener;
    // The procedure beneath SubclassProc in the control's chain.
    WNDPROC PrevWndProc;
    // While the wrapper serves Window: from Attach until the destructor or the
    // control's destruction.
    bool Attached;

protected:
    LRESULT PassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Detach();
    // At the control's WM_NCDESTROY: every wrapper of it lets go.
    static void Release(HWND window);

    // Not owned: the wrapper that served the control before this one joined.
    SWinControl* Older;
};

class SEdit : public SWinControl {
public:
    explicit SEdit(HWND window);

    // Copies the stored text (not the control's current one: RefreshText first)
    // into a buffer of `capacity` bytes, cut without splitting a double-byte
    // character. A capacity of 0 or less writes nothing.
    void GetText(char* buffer, std::int32_t capacity) const;
};

class SButton : public SWinControl {
public:
    explicit SButton(HWND window);
};
