// Wrappers around child controls of a dialog.
//
// Constructing a wrapper subclasses the control at once: it records the
// control's parent, copies its text, rides on the window's user-data slot and
// puts SubclassProc in front of the previous window procedure. WM_SIZE goes to
// the Listener when there is one, WM_COMMAND to the parent; everything else
// passes on to the previous procedure.
//
// One static procedure serves every wrapper of a module, so it may sit in a
// control's chain only once: a second pass through it could not tell which
// wrapper comes next, and would loop. The first wrapper puts it in front and
// marks the control with two window properties: the procedure beneath it,
// and the newest wrapper. A wrapper made for a marked control joins the ones
// already there: each passes on to the one made before it, the oldest to the
// procedure beneath. A control that cannot take the marks is left unwrapped
// (Attached stays false).
//
// The marks' names carry the address of this module's SubclassProc. Another
// module built from these sources (a second plug-in, another build of this
// one) wraps the same control under marks of its own, in front of or beneath
// this module's: such modules dispatch only through what each wrote itself,
// never through each other's objects, nor through the user-data slot, which
// every module and the dialog's owner may write. The slot still names the
// newest wrapper until someone else writes it, and code that takes a wrapper
// from there does go through this module's object (below).
//
// Fixed layouts. The members and the virtual slots of SWinControl and SDialog
// (support/dialog/dialog.h) keep the order they were designed with: code
// compiled against an earlier copy of these headers calls and overrides by
// slot and reads members by offset. Such code can reach an object in two
// ways: through a window's user-data slot, as a module whose layer
// dispatches through the slot (this one's first form did) reaches this
// module's wrapper when it sits beneath it in a control's chain; or linked
// into a plug-in, as a dialog built beforehand. Nothing in this project
// reads by offset: the host never sees these objects, modules built from
// these sources go only through their own marks, and this module's code is
// compiled from these headers. The tests WinControlLayout.* and
// DialogLayout.* pin the orders.
//
// The destructor takes the wrapper out of its module's line and releases the
// text; it leaves the Listener alone. With no wrapper of the module left,
// SubclassProc leaves the chain if it is in front. Otherwise a later
// subclasser still calls it, and may put it back in front: it then forwards
// to the procedure beneath, leaves the chain at the first message that finds
// it in front, and the module stays loaded until the process ends, so that no
// call ever reaches code that was unloaded. A wrapper that leaves during its
// control's WM_NCDESTROY pins nothing: the control never calls again. Once the
// control is destroyed its wrappers no longer touch the handle, which the
// platform may soon give to another window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

class SResizeListener;

class SWinControl {
public:
    explicit SWinControl(HWND window);

    SWinControl(const SWinControl&) = delete;
    SWinControl& operator=(const SWinControl&) = delete;

    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Slot order is fixed (Fixed layouts, above), the destructor between
    // WindowProc and Attach.
    virtual LRESULT OnSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual ~SWinControl();
    // Makes the wrapper serve `window`, first taking it off the control that it
    // serves already, if any. The construction's Attach takes the parent and
    // the text from the control; a later one moves `window` under the
    // recorded Parent, when there is one that is still a window (SetParent;
    // otherwise it records the new control's parent), and overwrites the
    // control's text with Text.
    virtual void Attach(HWND window);
    // Brings Text up to date with the control's current text while the
    // wrapper serves the control (Attached); otherwise Text stays as read last.
    virtual void RefreshText();

    // Member order is fixed (Fixed layouts, above), the words that the layer
    // never reads included.
    static constexpr int kParamWordCount = 10;
    std::uint32_t SpareWord1;
    HWND Window;
    HWND Parent;
    std::uint32_t SpareWord2;
    // A heap block of at least the text's length plus one byte: exactly that
    // after RefreshText replaced it, larger after a shorter text was written
    // over it or when the control reported more than it held. A unique_ptr
    // has the layout of the plain pointer that the fixed layout holds here.
    std::unique_ptr<char[]> Text;
    std::uint32_t ParamWords[kParamWordCount];
    // Not owned: the wrapper never destroys it.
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
    // The clean-up at the control's WM_NCDESTROY, once the message went down
    // the line: every wrapper of this module lets go, and the marks and the
    // slot it wrote are gone before the message returns.
    static void ReleaseAtNcDestroy(HWND window);

    // Not owned: the wrapper that served the control before this one joined.
    SWinControl* Older;
    // Set once the control's WM_NCDESTROY reaches the line: the control calls
    // SubclassProc no more, so a wrapper that leaves then needs no pin.
    bool ControlGoing;
};

static_assert(sizeof(std::unique_ptr<char[]>) == sizeof(char*));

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
