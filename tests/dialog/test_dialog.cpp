#include "tests/dialog/test_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr UINT_PTR kScriptTimer = 1;
constexpr UINT_PTR kWatchdogTimer = 2;
constexpr UINT kWatchdogMilliseconds = 10000;

// The spy's state: one spy at a time.
WNDPROC g_spiedProc;
std::vector<UINT> g_spied;

} // namespace

TestDialog::TestDialog(HWND owner, std::uint32_t templateId)
    : SDialog(GetModuleHandleA(nullptr), owner, templateId)
{
}

INT_PTR TestDialog::Show()
{
    INT_PTR code = ShowModal();
    EXPECT_NE(code, kTimedOut) << "the dialog did not end by itself";
    return code;
}

void TestDialog::End(INT_PTR code)
{
    EndDialog(Shown, code);
    Ended = true;
}

std::vector<TestDialog::Event> TestDialog::EventsOf(UINT message) const
{
    std::vector<Event> events;
    std::copy_if(Events.begin(), Events.end(), std::back_inserter(events),
        [message](const Event& event) { return event.Message == message; });
    return events;
}

INT_PTR TestDialog::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kInitMarker) {
        Events.push_back({ message, wParam, lParam, 0 });
        return 1;
    }
    if (message != WM_TIMER)
        return SDialog::OnMessage(window, message, wParam, lParam);
    KillTimer(window, wParam);
    if (wParam == kWatchdogTimer) {
        End(kTimedOut);
    } else if (wParam == kScriptTimer) {
        if (Script)
            Script(*this);
        if (EndAfterScript && !Ended)
            End(kScriptDone);
    }
    return 1;
}

INT_PTR TestDialog::OnSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Events.push_back({ message, wParam, lParam, 0 });
    return SDialog::OnSize(window, message, wParam, lParam);
}

INT_PTR TestDialog::OnInitDialog(HWND window)
{
    Events.push_back({ WM_INITDIALOG, 0, 0, 0 });
    // A WM_INITDIALOG that a test sends again starts no showing.
    if (window != Shown) {
        Shown = window;
        Ended = false;
        PendingAtInit = g_pendingDialog;
        UserDataAtInit = GetWindowLongA(window, GWL_USERDATA);
        WindowAtInit = Window;
        OwnerAtInit = Owner;
        ResultIdAtInit = ResultId;
        // In place of the last showing's, whose controls are gone.
        Name = std::make_unique<SEdit>(GetDlgItem(window, IDC_NAME));
        Apply = std::make_unique<SButton>(GetDlgItem(window, IDC_APPLY));
        // A timer fires only when no posted message is waiting, so the script
        // runs after everything that start-up posts.
        SetTimer(window, kScriptTimer, 1, nullptr);
        SetTimer(window, kWatchdogTimer, kWatchdogMilliseconds, nullptr);
        PostMessageA(window, kInitMarker, 0, 0);
        if (Init)
            Init(*this);
    }
    return InitResult ? *InitResult : SDialog::OnInitDialog(window);
}

INT_PTR TestDialog::OnCommand(HWND window, WPARAM wParam, UINT code, LPARAM lParam)
{
    // The edit fields report focus and changes; the tests' commands come from elsewhere.
    if (LOWORD(wParam) == IDC_NAME || LOWORD(wParam) == IDC_NOTE)
        return 0;
    Events.push_back({ WM_COMMAND, wParam, lParam, code });
    switch (LOWORD(wParam)) {
    case IDOK: {
        char name[16];
        Name->RefreshText();
        Name->GetText(name, sizeof name);
        SavedName = name;
        End(IDOK);
        return 1;
    }
    case IDCANCEL:
        End(IDCANCEL);
        return 1;
    default:
        SetWindowLongA(window, DWLP_MSGRESULT, CommandAnswer);
        return CommandResult;
    }
}

void RunInDialog(const std::function<void(TestDialog&)>& script)
{
    TestDialog dialog;
    dialog.Script = script;
    EXPECT_EQ(dialog.Show(), kScriptDone);
}

CountingListener::CountingListener(std::vector<HWND>& told, int& destroyed)
    : Told(told)
    , Destroyed(destroyed)
{
}

CountingListener::~CountingListener()
{
    ++Destroyed;
}

void CountingListener::OnResize(HWND window)
{
    Told.push_back(window);
}

ProcedureSpy::ProcedureSpy(HWND window)
    : Window(window)
{
    g_spied.clear();
    g_spiedProc = reinterpret_cast<WNDPROC>(SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(&SpyProc)));
}

ProcedureSpy::~ProcedureSpy()
{
    SetWindowLongA(Window, GWL_WNDPROC, reinterpret_cast<LONG>(g_spiedProc));
}

bool ProcedureSpy::Saw(UINT message) const
{
    return Times(message) > 0;
}

std::size_t ProcedureSpy::Times(UINT message) const
{
    return static_cast<std::size_t>(std::count(g_spied.begin(), g_spied.end(), message));
}

void ProcedureSpy::Forget()
{
    g_spied.clear();
}

LRESULT CALLBACK ProcedureSpy::SpyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_spied.push_back(message);
    return CallWindowProcA(g_spiedProc, window, message, wParam, lParam);
}

ScopedWindow::ScopedWindow(const char* className)
    : Window(CreateWindowExA(0, className, "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
        GetModuleHandleA(nullptr), nullptr))
{
    EXPECT_NE(Window, nullptr) << GetLastError();
}

ScopedWindow::~ScopedWindow()
{
    DestroyWindow(Window);
}
