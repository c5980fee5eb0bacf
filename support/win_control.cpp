#include "support/win_control.h"

#include <mbstring.h>

#include <cstring>
#include <memory>

#include "support/ansi_code_page.h"
#include "support/dbcs_text.h"
#include "support/resize_listener.h"

namespace {

// Texts shorter than this are read without touching the heap.
constexpr int kStackTextCapacity = 256;

// Marks a control whose chain runs SubclassProc and holds the procedure beneath it.
constexpr char kBeneathProperty[] = "Orvane.SWinControl.Beneath";

// A heap copy of a text of `length` bytes, in a block of exactly `length` + 1.
char* CopyOf(const char* text, std::size_t length)
{
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

SWinControl* NewestWrapperOf(HWND window)
{
    return reinterpret_cast<SWinControl*>(GetWindowLongA(window, GWL_USERDATA));
}

void SetNewestWrapper(HWND window, SWinControl* wrapper)
{
    SetWindowLongA(window, GWL_USERDATA, reinterpret_cast<LONG>(wrapper));
}

WNDPROC ProcedureBeneath(HWND window)
{
    return reinterpret_cast<WNDPROC>(GetPropA(window, kBeneathProperty));
}

} // namespace

SWinControl::SWinControl(HWND window)
    : SpareWord1(0)
    , Window(nullptr)
    , Parent(nullptr)
    , SpareWord2(0)
    , Text(nullptr)
    , ParamWords { 2, 2, 4, 4, 0xFFFFFF, 0xFFFFFF, 1, 1, 0, 0 }
    , Listener(nullptr)
    , PrevWndProc(nullptr)
    , Attached(false)
    , Older(nullptr)
{
    SWinControl::Attach(window);
}

SWinControl::~SWinControl()
{
    delete[] Text;
    Detach();
}

void SWinControl::Attach(HWND window)
{
    Detach();
    Window = window;
    if (Parent)
        SetParent(window, Parent);
    else
        Parent = GetParent(window);

    if (Text) {
        SetWindowTextA(window, Text);
    } else {
        const int length = GetWindowTextLengthA(window);
        Text = new char[length + 1];
        // GetWindowTextA need not write anything for a window without text.
        Text[0] = '\0';
        GetWindowTextA(window, Text, length + 1);
    }

    if (WNDPROC beneath = ProcedureBeneath(window)) {
        // SubclassProc runs on the control already: join the wrappers there.
        Older = NewestWrapperOf(window);
        PrevWndProc = beneath;
        SetNewestWrapper(window, this);
    } else {
        PrevWndProc = reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC));
        // Without the mark a second wrapper would put SubclassProc in the chain twice.
        if (!SetPropA(window, kBeneathProperty, reinterpret_cast<HANDLE>(PrevWndProc)))
            return;
        // The slot first: the first message through SubclassProc must find the wrapper.
        SetNewestWrapper(window, this);
        SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(&SWinControl::SubclassProc));
    }
    Attached = true;
}

void SWinControl::Detach()
{
    if (!Attached)
        return;
    Attached = false;
    SWinControl* newest = NewestWrapperOf(Window);
    if (newest == this) {
        SetNewestWrapper(Window, Older);
    } else {
        for (SWinControl* later = newest; later; later = later->Older) {
            if (later->Older == this) {
                later->Older = Older;
                break;
            }
        }
    }
    Older = nullptr;
    // Only while the procedure is still ours: a later subclasser keeps calling
    // SubclassProc, which forwards beneath by itself once no wrapper is left.
    if (!NewestWrapperOf(Window) && GetWindowLongA(Window, GWL_WNDPROC) == reinterpret_cast<LONG>(&SubclassProc)) {
        SetWindowLongA(Window, GWL_WNDPROC, reinterpret_cast<LONG>(ProcedureBeneath(Window)));
        RemovePropA(Window, kBeneathProperty);
    }
}

void SWinControl::Release(HWND window)
{
    for (SWinControl* wrapper = NewestWrapperOf(window); wrapper;) {
        SWinControl* older = wrapper->Older;
        wrapper->Attached = false;
        wrapper->Older = nullptr;
        wrapper = older;
    }
    SetNewestWrapper(window, nullptr);
    RemovePropA(window, kBeneathProperty);
}

LRESULT CALLBACK SWinControl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SWinControl* control = NewestWrapperOf(window);
    // Without a wrapper, only a later subclasser passing messages on brings them here.
    WNDPROC beneath = control ? nullptr : ProcedureBeneath(window);
    LRESULT result;
    if (control && control->Window)
        result = control->WindowProc(window, message, wParam, lParam);
    else if (beneath)
        result = CallWindowProcA(beneath, window, message, wParam, lParam);
    else
        result = DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        Release(window);
    return result;
}

// Each wrapper passes on to the one made before it: the recursion runs once
// down the control's line of wrappers, which ends.
// NOLINTBEGIN(misc-no-recursion)
LRESULT SWinControl::PassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Older)
        return Older->WindowProc(window, message, wParam, lParam);
    if (PrevWndProc)
        return CallWindowProcA(PrevWndProc, window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT SWinControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        return OnSize(window, WM_SIZE, wParam, lParam);
    case WM_COMMAND:
        return OnCommand(window, WM_COMMAND, wParam, lParam);
    default:
        return PassOn(window, message, wParam, lParam);
    }
}

LRESULT SWinControl::OnSize(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!Listener)
        return PassOn(window, message, wParam, lParam);
    Listener->OnResize(window);
    return 0;
}

LRESULT SWinControl::OnCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && Parent)
        return SendMessageA(Parent, WM_COMMAND, wParam, lParam);
    return PassOn(window, message, wParam, lParam);
}
// NOLINTEND(misc-no-recursion)

void SWinControl::RefreshText()
{
    const int reported = GetWindowTextLengthA(Window);
    char stackBuffer[kStackTextCapacity];
    std::unique_ptr<char[]> heapBuffer;
    char* read = stackBuffer;
    if (reported >= kStackTextCapacity) {
        heapBuffer.reset(new char[reported + 1]);
        read = heapBuffer.get();
    }
    // The limit is the reported length plus one for the stack buffer too, so a
    // control that reports less than it then hands out gets its text cut.
    read[0] = '\0';
    GetWindowTextA(Window, read, reported + 1);
    // The reported length only bounds the text: Windows may count more than it
    // copies, double-byte text above all. The copy is sized by what came.
    const std::size_t length = std::strlen(read);

    if (!Text) {
        Text = CopyOf(read, length);
        return;
    }
    if (_mbscmp(reinterpret_cast<const unsigned char*>(read), reinterpret_cast<const unsigned char*>(Text)) == 0)
        return;
    if (length + 1 < std::strlen(Text)) {
        std::strcpy(Text, read);
        return;
    }
    // The new block before the old one goes: a failed allocation leaves Text whole.
    char* copy = CopyOf(read, length);
    delete[] Text;
    Text = copy;
}

SEdit::SEdit(HWND window)
    : SWinControl(window)
{
    ParamWords[0] = 2;
    ParamWords[1] = 1;
}

void SEdit::GetText(char* buffer, std::int32_t capacity) const
{
    if (capacity <= 0)
        return;
    if (!Text) {
        buffer[0] = '\0';
        return;
    }
    const std::size_t kept = dbcs::CopyCut(buffer, static_cast<std::size_t>(capacity), Text, &IsAnsiLeadByte);
    // After a cut the buffer's last byte is a NUL too, even when the cut fell
    // one byte earlier, before a double-byte character.
    if (Text[kept] != '\0')
        buffer[capacity - 1] = '\0';
}

SButton::SButton(HWND window)
    : SWinControl(window)
{
    ParamWords[0] = 2;
    ParamWords[1] = 1;
}
