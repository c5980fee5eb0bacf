// Wrappers around child controls of a dialog.
//
// Constructing a wrapper subclasses the control at once: it records the
// control's parent, copies its text, rides on the window's user-data slot and
// puts SubclassProc in front of the previous window procedure. WM_SIZE goes to
// the Listener when there is one, WM_COMMAND to the parent; everything else
// passes on to the previous procedure. The destructor puts that procedure back
// and releases the text; it leaves the user-data slot and the Listener alone.
#pragma once

#include <windows.h>

#include <cstdint>

class SResizeListener;

class SWinControl {
public:
    explicit SWinControl(HWND window);
    virtual ~SWinControl();

    SWinControl(const SWinControl&) = delete;
    SWinControl& operator=(const SWinControl&) = delete;

    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Slot order is fixed (the destructor sits between WindowProc and Attach).
    virtual LRESULT OnSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void Attach(HWND window);
    // Brings Text up to date with the control's current text.
    virtual void RefreshText();

    // Member order is fixed.
    std::uint32_t SpareWord1;
    HWND Window;
    HWND Parent;
    std::uint32_t SpareWord2;
    // Owned; a heap block of exactly the text's length plus one byte, or, after
    // a shorter text was written over it, larger.
    char* Text;
    std::uint32_t ParamWords[10];
    // Not owned.
    SResizeListener* Listener;
    WNDPROC PrevWndProc;
    bool Attached;

protected:
    LRESULT PassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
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
