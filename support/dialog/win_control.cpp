#include "support/dialog/win_control.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "support/ansi_code_page.h"
#include "support/dialog/resize_listener.h"
#include "support/portable/dbcs_text.h"
#include "support/portable/text_copy.h"

namespace {

// Texts shorter than this are read without touching the heap.
constexpr int kStackTextCapacity = 256;

// What the constructors leave in the words that the layer never reads, for
// code that reads a wrapper by its layout (Fixed layouts, support/dialog/win_control.h).
constexpr std::uint32_t kSpareWord = 0;
constexpr std::uint32_t kControlParamWords[SWinControl::kParamWordCount] = { 2, 2, 4, 4, 0xFFFFFF, 0xFFFFFF, 1, 1, 0, 0 };
// An edit field's and a button's first two words.
constexpr std::uint32_t kFieldParamWords[] = { 2, 1 };

void SetFieldParamWords(std::uint32_t (&words)[SWinControl::kParamWordCount])
{
    std::copy(std::begin(kFieldParamWords), std::end(kFieldParamWords), words);
}

// Room for a mark's name: its prefix and eight hexadecimal digits.
constexpr int kMarkNameCapacity = 48;

// This module's marks on a control whose chain runs its SubclassProc.
class Marks {
public:
    explicit Marks(HWND window)
        : Window(window)
    {
        const auto procedure = static_cast<unsigned long>(reinterpret_cast<DWORD_PTR>(&SWinControl::SubclassProc));
        wsprintfA(BeneathName, "Orvane.SWinControl.Beneath.%08lX", procedure);
        wsprintfA(NewestName, "Orvane.SWinControl.Newest.%08lX", procedure);
    }

    WNDPROC Beneath() const { return reinterpret_cast<WNDPROC>(GetPropA(Window, BeneathName)); }
    bool SetBeneath(WNDPROC beneath) const
    {
        return SetPropA(Window, BeneathName, reinterpret_cast<HANDLE>(beneath)) != FALSE;
    }

    SWinControl* Newest() const { return static_cast<SWinControl*>(GetPropA(Window, NewestName)); }
    bool SetNewest(SWinControl* newest) const
    {
        if (!newest) {
            RemovePropA(Window, NewestName);
            return true;
        }
        return SetPropA(Window, NewestName, newest) != FALSE;
    }

    // The platform asks that a window's properties go before its WM_NCDESTROY returns.
    void Remove() const
    {
        RemovePropA(Window, NewestName);
        RemovePropA(Window, BeneathName);
    }

private:
    HWND Window;
    char BeneathName[kMarkNameCapacity];
    char NewestName[kMarkNameCapacity];
};

bool RunsInFront(HWND window)
{
    return GetWindowLongA(window, GWL_WNDPROC) == reinterpret_cast<LONG>(&SWinControl::SubclassProc);
}

// With no wrapper of this module left, SubclassProc leaves the chain when it
// is in front: true when it did.
bool LeaveWhenInFront(HWND window, const Marks& marks)
{
    if (!RunsInFront(window))
        return false;
    SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(marks.Beneath()));
    marks.Remove();
    return true;
}

// SubclassProc stays in a chain it cannot leave: a later subclasser calls it
// and may put it back in front. The module must outlive every such call, so
// it stays loaded until the process ends, however often it is freed.
void KeepModuleLoaded()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
        reinterpret_cast<LPCSTR>(&SWinControl::SubclassProc), &module);
}

bool SlotHolds(HWND window, const SWinControl* wrapper)
{
    return GetWindowLongA(window, GWL_USERDATA) == reinterpret_cast<LONG>(wrapper);
}

void SetSlot(HWND window, const SWinControl* wrapper)
{
    SetWindowLongA(window, GWL_USERDATA, reinterpret_cast<LONG>(wrapper));
}

} // namespace

SWinControl::SWinControl(HWND window)
    : SpareWord1(kSpareWord)
    , Window(nullptr)
    , Parent(nullptr)
    , SpareWord2(kSpareWord)
    , Text(nullptr)
    , ParamWords()
    , Listener(nullptr)
    , PrevWndProc(nullptr)
    , Attached(false)
    , Older(nullptr)
    , ControlGoing(false)
{
    std::copy(std::begin(kControlParamWords), std::end(kControlParamWords), ParamWords);
    SWinControl::Attach(window);
}

SWinControl::~SWinControl()
{
    Detach();
}

void SWinControl::Attach(HWND window)
{
    Detach();
    ControlGoing = false;
    Window = window;
    // A recorded parent that has been destroyed since is forgotten: the
    // control would be moved under nothing, or under a window that was handed
    // its handle.
    if (Parent && !IsWindow(Parent))
        Parent = nullptr;
    if (Parent)
        SetParent(window, Parent);
    else
        Parent = GetParent(window);

    if (Text) {
        SetWindowTextA(window, Text.get());
    } else {
        const int length = GetWindowTextLengthA(window);
        Text.reset(new char[length + 1]);
        // GetWindowTextA need not write anything for a window without text.
        Text[0] = '\0';
        GetWindowTextA(window, Text.get(), length + 1);
    }

    const Marks marks(window);
    WNDPROC beneath = marks.Beneath();
    // Marked: SubclassProc runs on the control already, and this wrapper joins the line.
    const bool joining = beneath != nullptr;
    if (!joining) {
        beneath = reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC));
        // Without the mark a second wrapper would put SubclassProc in the chain twice.
        if (!marks.SetBeneath(beneath))
            return;
    }
    SWinControl* older = marks.Newest();
    // The marks before the procedure: the first message through SubclassProc must find the wrapper.
    if (!marks.SetNewest(this)) {
        if (!joining)
            marks.Remove();
        return;
    }
    Older = older;
    PrevWndProc = beneath;
    SetSlot(window, this);
    if (!joining)
        SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(&SWinControl::SubclassProc));
    Attached = true;
}

void SWinControl::Detach()
{
    if (!Attached)
        return;
    Attached = false;
    const Marks marks(Window);
    SWinControl* newest = marks.Newest();
    if (newest == this) {
        marks.SetNewest(Older);
    } else {
        for (SWinControl* later = newest; later; later = later->Older) {
            if (later->Older == this) {
                later->Older = Older;
                break;
            }
        }
    }
    Older = nullptr;
    // Only while it still names this wrapper: whoever wrote it since owns it.
    if (SlotHolds(Window, this))
        SetSlot(Window, marks.Newest());
    if (!marks.Newest() && !LeaveWhenInFront(Window, marks) && !ControlGoing)
        KeepModuleLoaded();
}

void SWinControl::ReleaseAtNcDestroy(HWND window)
{
    const Marks marks(window);
    bool slotHoldsOne = false;
    for (SWinControl* wrapper = marks.Newest(); wrapper;) {
        slotHoldsOne = slotHoldsOne || SlotHolds(window, wrapper);
        SWinControl* older = wrapper->Older;
        wrapper->Attached = false;
        wrapper->Older = nullptr;
        wrapper = older;
    }
    if (slotHoldsOne)
        SetSlot(window, nullptr);
    marks.Remove();
}

LRESULT CALLBACK SWinControl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Marks marks(window);
    SWinControl* control = marks.Newest();
    if (message == WM_NCDESTROY) {
        for (SWinControl* wrapper = control; wrapper; wrapper = wrapper->Older)
            wrapper->ControlGoing = true;
    }
    LRESULT result;
    if (control) {
        result = control->Window ? control->WindowProc(window, message, wParam, lParam)
                                 : DefWindowProcA(window, message, wParam, lParam);
    } else if (WNDPROC beneath = marks.Beneath()) {
        // No wrapper is left: a later subclasser passed the message on, or
        // put SubclassProc back in front, which it then leaves.
        LeaveWhenInFront(window, marks);
        result = CallWindowProcA(beneath, window, message, wParam, lParam);
    } else {
        result = DefWindowProcA(window, message, wParam, lParam);
    }
    // After the message went down the line: an older wrapper may clean up there.
    if (message == WM_NCDESTROY)
        ReleaseAtNcDestroy(window);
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
    // Only while the wrapper serves the control: once the control is
    // destroyed its handle may name another window, whose text is not this
    // one's. The text read last stays.
    if (!Attached)
        return;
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
        Text = CopyText(read, length);
        return;
    }
    // Unchanged means the same bytes. The runtime's multibyte comparison
    // says no more than that for equality, and worse where a text ends in a
    // lead byte, as one cut inside a character does: Wine's _mbscmp steps
    // over the terminator after it and reads on past both texts.
    if (std::strcmp(read, Text.get()) == 0)
        return;
    // The block holds at least the old text and its terminator, so every text
    // up to the old one's length would fit in it. It is reused only for a text
    // two bytes shorter or more: one that shrinks by a byte, stays as long or
    // grows gets a block of its own size, and storage stays close to exact.
    if (length + 1 < std::strlen(Text.get())) {
        std::strcpy(Text.get(), read);
        return;
    }
    // The new block before the old one goes: a failed allocation leaves Text whole.
    Text = CopyText(read, length);
}

SEdit::SEdit(HWND window)
    : SWinControl(window)
{
    SetFieldParamWords(ParamWords);
}

void SEdit::GetText(char* buffer, std::int32_t capacity) const
{
    if (capacity <= 0)
        return;
    if (!Text) {
        buffer[0] = '\0';
        return;
    }
    const std::size_t kept = dbcs::CopyCut(buffer, static_cast<std::size_t>(capacity), Text.get(), &IsAnsiLeadByte);
    // After a cut the buffer's last byte is a NUL too, even when the cut fell
    // one byte earlier, before a double-byte character.
    if (Text[kept] != '\0')
        buffer[capacity - 1] = '\0';
}

SButton::SButton(HWND window)
    : SWinControl(window)
{
    SetFieldParamWords(ParamWords);
}
