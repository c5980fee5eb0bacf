// A small concrete dialog on the dialog layer, written as derived dialogs are
// meant to be written, over the test program's own template (res/dialog_test.rc).
//
// Every showing runs the platform's real modal loop and ends by itself: once
// the messages posted during start-up are through, a timer runs the test's
// Script and the dialog ends with kScriptDone (unless the script or a command
// ended it, or the test wants a message of the script's to end it); a watchdog timer ends it with kTimedOut instead of hanging.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/dialog/dialog.h"
#include "support/dialog/resize_listener.h"
#include "support/dialog/win_control.h"
#include "tests/dialog/dialog_test_ids.h"

constexpr INT_PTR kScriptDone = 100;
constexpr INT_PTR kTimedOut = 101;
// Posted by OnInitDialog, so it is the first message of the modal loop.
constexpr UINT kInitMarker = WM_APP + 1;
// A command that the test dialog handles without ending.
constexpr WORD kPlainCommand = 1500;

class TestDialog : public SDialog {
public:
    // The handler calls the dialog saw, in order; the edit fields' notifications
    // are left out (and not handled).
    struct Event {
        UINT Message; // WM_INITDIALOG, WM_SIZE, WM_COMMAND or kInitMarker
        WPARAM WParam;
        LPARAM LParam;
        UINT Code; // the notification code OnCommand got
    };

    explicit TestDialog(HWND owner = nullptr, std::uint32_t templateId = IDD_TEST);

    // ShowModal, with a failure when the watchdog had to end the dialog.
    INT_PTR Show();
    // Ends the showing that runs, whatever Window says.
    void End(INT_PTR code);
    std::vector<Event> EventsOf(UINT message) const;

    // What the test decides.
    std::function<void(TestDialog&)> Init; // at the first WM_INITDIALOG
    std::function<void(TestDialog&)> Script;
    bool EndAfterScript = true;
    std::optional<INT_PTR> InitResult; // empty: the base version's
    INT_PTR CommandResult = 1;         // for commands other than IDOK and IDCANCEL
    LONG CommandAnswer = 0;            // what a sender of such a command gets back

    // What the dialog saw and saved; "at init" is at the latest showing's first WM_INITDIALOG.
    std::vector<Event> Events;
    std::string SavedName;
    bool Ended = false;
    SDialog* PendingAtInit = this;
    LONG UserDataAtInit = 0;
    HWND WindowAtInit = nullptr;
    HWND OwnerAtInit = nullptr;
    std::int32_t ResultIdAtInit = -1;
    // The window of the latest showing, as the handlers were told.
    HWND Shown = nullptr;

    // The wrappers of the latest showing's controls, owned by the dialog.
    std::unique_ptr<SEdit> Name;
    std::unique_ptr<SButton> Apply;

protected:
    INT_PTR OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    INT_PTR OnSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    INT_PTR OnInitDialog(HWND window) override;
    INT_PTR OnCommand(HWND window, WPARAM wParam, UINT code, LPARAM lParam) override;
};

// Shows a test dialog that runs the script once its modal loop runs.
void RunInDialog(const std::function<void(TestDialog&)>& script);

// Tells which windows changed size; counts its own destruction.
class CountingListener : public SResizeListener {
public:
    CountingListener(std::vector<HWND>& told, int& destroyed);
    ~CountingListener() override;
    void OnResize(HWND window) override;

private:
    std::vector<HWND>& Told;
    int& Destroyed;
};

// Sits in front of a control's own procedure, so that a wrapper made
// afterwards passes on to it, and notes the messages that get this far.
class ProcedureSpy {
public:
    explicit ProcedureSpy(HWND window);
    ~ProcedureSpy();

    ProcedureSpy(const ProcedureSpy&) = delete;
    ProcedureSpy& operator=(const ProcedureSpy&) = delete;

    bool Saw(UINT message) const;
    std::size_t Times(UINT message) const;
    void Forget();
    WNDPROC Proc() const { return &SpyProc; }

private:
    static LRESULT CALLBACK SpyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND Window;
};

// A top-level window of the test's own, destroyed at the end of the scope.
class ScopedWindow {
public:
    explicit ScopedWindow(const char* className);
    ~ScopedWindow();

    ScopedWindow(const ScopedWindow&) = delete;
    ScopedWindow& operator=(const ScopedWindow&) = delete;

    HWND Get() const { return Window; }

private:
    HWND Window;
};
