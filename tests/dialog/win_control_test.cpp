// The control wrappers on the controls of a real dialog: subclassing, message
// routing, the stored text and its storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/common/allocation_log.h"
#include "tests/common/object_layout.h"
#include "tests/dialog/test_dialog.h"

using namespace std::string_view_literals;

namespace {

WNDPROC ProcedureOf(HWND window)
{
    return reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC));
}

struct KindCase {
    const char* Name;
    SWinControl* (*Make)(HWND);
    std::uint32_t SecondParamWord;
};

// NOLINTNEXTLINE(cert-err58-cpp): a test program's table; a failure here ends the program, as it should
const KindCase kKinds[] = {
    { "SWinControl", [](HWND window) { return new SWinControl(window); }, 2 },
    { "SEdit", [](HWND window) -> SWinControl* { return new SEdit(window); }, 1 },
    { "SButton", [](HWND window) -> SWinControl* { return new SButton(window); }, 1 },
};

TEST(WrapperLifetime, SubclassesAtConstructionAndPutsTheProcedureBack)
{
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.Name);
        RunInDialog([&](TestDialog& d) {
            HWND spare = GetDlgItem(d.Window, IDC_SPARE);
            // NOLINTNEXTLINE(misc-misplaced-const): the procedure pointer itself is meant to stay
            const WNDPROC before = ProcedureOf(spare);

            AllocationLog attachLog;
            std::unique_ptr<SWinControl> wrapper(c.Make(spare));
            attachLog.Close();
            EXPECT_EQ(wrapper->SpareWord1, 0u);
            EXPECT_EQ(wrapper->Window, spare);
            EXPECT_EQ(wrapper->Parent, d.Window);
            EXPECT_EQ(wrapper->SpareWord2, 0u);
            EXPECT_STREQ(wrapper->Text.get(), "Spare");
            EXPECT_EQ(attachLog.AllocatedSizes(), std::vector<std::size_t> { 6 });
            const std::uint32_t words[10] = { 2, c.SecondParamWord, 4, 4, 0xFFFFFF, 0xFFFFFF, 1, 1, 0, 0 };
            EXPECT_TRUE(std::equal(std::begin(words), std::end(words), wrapper->ParamWords));
            EXPECT_EQ(wrapper->Listener, nullptr);
            EXPECT_EQ(wrapper->PrevWndProc, before);
            EXPECT_TRUE(wrapper->Attached);
            EXPECT_EQ(GetWindowLongA(spare, GWL_USERDATA), reinterpret_cast<LONG>(wrapper.get()));
            EXPECT_EQ(ProcedureOf(spare), &SWinControl::SubclassProc);

            // Messages other than WM_SIZE and WM_COMMAND reach the control's own procedure.
            char text[16] = "";
            EXPECT_EQ(GetWindowTextA(spare, text, sizeof text), 5);
            EXPECT_STREQ(text, "Spare");

            std::vector<HWND> told;
            int listenerGone = 0;
            CountingListener listener(told, listenerGone);
            wrapper->Listener = &listener;
            const void* storedText = wrapper->Text.get();
            AllocationLog releaseLog;
            wrapper.reset();
            releaseLog.Close();
            EXPECT_EQ(ProcedureOf(spare), before);
            EXPECT_EQ(releaseLog.Released(), std::vector<const void*> { storedText });
            EXPECT_EQ(listenerGone, 0) << "the wrapper does not own its listener";
        });
    }
}

TEST(WrapperLifetime, AWrapperThatOutlivesItsControlLeavesTheHandleAlone)
{
    std::unique_ptr<SEdit> wrapper;
    {
        ScopedWindow gone("EDIT");
        wrapper = std::make_unique<SEdit>(gone.Get());
        SetWindowTextA(gone.Get(), "typed");
        wrapper->RefreshText();
    }
    EXPECT_FALSE(wrapper->Attached);
    // What the user typed stays, as a dialog reads it after ShowModal returned.
    wrapper->RefreshText();
    EXPECT_STREQ(wrapper->Text.get(), "typed");
    // The platform may give the dead handle to a new window: here one that a
    // procedure of its own subclasses, whose slot holds a value of its own and
    // whose text is another.
    ScopedWindow reused("EDIT");
    SetWindowTextA(reused.Get(), "another window's");
    ProcedureSpy spy(reused.Get());
    SetWindowLongA(reused.Get(), GWL_USERDATA, 0x1234);
    wrapper->Window = reused.Get();
    wrapper->RefreshText();
    EXPECT_STREQ(wrapper->Text.get(), "typed");
    char text[8] = "";
    wrapper->GetText(text, sizeof text);
    EXPECT_STREQ(text, "typed");
    EXPECT_FALSE(spy.Saw(WM_GETTEXTLENGTH));
    EXPECT_FALSE(spy.Saw(WM_GETTEXT));
    wrapper.reset();
    EXPECT_EQ(ProcedureOf(reused.Get()), spy.Proc());
    EXPECT_EQ(GetWindowLongA(reused.Get(), GWL_USERDATA), 0x1234);
}

// A top-level window and an edit field in it, destroyed with it.
class ParentWithField {
public:
    ParentWithField()
        : Parent("STATIC")
        , Field(CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 50, 20, Parent.Get(), nullptr, GetModuleHandleA(nullptr), nullptr))
    {
        EXPECT_NE(Field, nullptr) << GetLastError();
    }

    ScopedWindow Parent;
    HWND Field;
};

TEST(WrapperLifetime, ALaterAttachMovesTheControlUnderTheRecordedParentWhileItIsAWindow)
{
    // Attached to a field in one window, then to a field in another.
    const struct {
        const char* Name;
        bool FirstParentGone;
    } cases[] = {
        { "the recorded parent is a window", false },
        { "the recorded parent is gone", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto first = std::make_unique<ParentWithField>();
        HWND firstParent = first->Parent.Get();
        SEdit wrapper(first->Field);
        ASSERT_EQ(wrapper.Parent, firstParent);
        if (c.FirstParentGone)
            first.reset();
        ParentWithField second;
        wrapper.Attach(second.Field);
        HWND expected = c.FirstParentGone ? second.Parent.Get() : firstParent;
        EXPECT_EQ(GetParent(second.Field), expected);
        EXPECT_EQ(wrapper.Parent, expected);
        EXPECT_TRUE(wrapper.Attached);
        if (!c.FirstParentGone) {
            // Back home before its first parent goes, so that it goes with its own.
            SetParent(second.Field, second.Parent.Get());
        }
    }
}

// The probe of the chain tests: only the button's own procedure answers it
// nonzero; the default procedure answers 0.
constexpr UINT kProbe = WM_GETDLGCODE;

// Notes each probe (or other message) that passes through it, then handles
// it as the base does.
class NotingButton : public SButton {
public:
    NotingButton(HWND window, std::vector<const SWinControl*>& noted, UINT message = kProbe)
        : SButton(window)
        , Noted(noted)
        , Message(message)
    {
    }

    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == Message)
            Noted.push_back(this);
        return SButton::WindowProc(window, message, wParam, lParam);
    }

private:
    std::vector<const SWinControl*>& Noted;
    UINT Message;
};

// The spare button's own answer to the probe.
LRESULT OwnAnswer(HWND spare)
{
    const LRESULT answer = SendMessageA(spare, kProbe, 0, 0);
    EXPECT_NE(answer, 0);
    return answer;
}

// Sends the probe to the spare button: its own procedure answers, and on the
// way the wrappers given (in this order) and the spy, if any, see it once each.
void ExpectOnePass(HWND spare, LRESULT ownAnswer, std::vector<const SWinControl*>& noted, ProcedureSpy* spy,
    const std::vector<const SWinControl*>& wrappers)
{
    noted.clear();
    if (spy)
        spy->Forget();
    EXPECT_EQ(SendMessageA(spare, kProbe, 0, 0), ownAnswer);
    EXPECT_EQ(noted, wrappers);
    if (spy) {
        EXPECT_EQ(spy->Times(kProbe), 1u);
    }
}

struct ChainCase {
    const char* Name;
    bool SecondWrapper; // otherwise the one wrapper is attached again
    bool OldestGoesFirst;
};

const ChainCase kChainCases[] = {
    { "a second wrapper; the newest goes first", true, false },
    { "a second wrapper; the oldest goes first", true, true },
    { "Attach again on the one wrapper", false, false },
};

TEST(WrapperChain, EveryWrapperOfAControlSeesAMessageOnceBeforeTheControlsProcedure)
{
    for (const ChainCase& c : kChainCases) {
        SCOPED_TRACE(c.Name);
        RunInDialog([&](TestDialog& d) {
            HWND spare = GetDlgItem(d.Window, IDC_SPARE);
            const LRESULT ownAnswer = OwnAnswer(spare);
            // Stands for the control's own procedure.
            ProcedureSpy own(spare);
            std::vector<const SWinControl*> noted;
            auto oldest = std::make_unique<NotingButton>(spare, noted);
            std::unique_ptr<NotingButton> newest;
            if (c.SecondWrapper)
                newest = std::make_unique<NotingButton>(spare, noted);
            else
                oldest->Attach(spare);
            EXPECT_EQ(oldest->PrevWndProc, own.Proc());
            EXPECT_EQ(ProcedureOf(spare), &SWinControl::SubclassProc);

            if (newest) {
                EXPECT_EQ(newest->PrevWndProc, own.Proc());
                EXPECT_EQ(GetWindowLongA(spare, GWL_USERDATA), reinterpret_cast<LONG>(newest.get()));
                ExpectOnePass(spare, ownAnswer, noted, &own, { newest.get(), oldest.get() });
                if (c.OldestGoesFirst)
                    oldest.reset();
                else
                    newest.reset();
                EXPECT_EQ(ProcedureOf(spare), &SWinControl::SubclassProc);
                ExpectOnePass(spare, ownAnswer, noted, &own, { oldest ? oldest.get() : newest.get() });
            } else {
                ExpectOnePass(spare, ownAnswer, noted, &own, { oldest.get() });
            }
            oldest.reset();
            newest.reset();
            EXPECT_EQ(ProcedureOf(spare), own.Proc());
            EXPECT_EQ(GetWindowLongA(spare, GWL_USERDATA), 0) << "the slot names a destroyed wrapper";
            ExpectOnePass(spare, ownAnswer, noted, &own, {});
        });
    }
}

TEST(WrapperChain, ALaterSubclasserStaysHookedAndServedWhenTheWrapperGoes)
{
    RunInDialog([](TestDialog& d) {
        HWND spare = GetDlgItem(d.Window, IDC_SPARE);
        // NOLINTNEXTLINE(misc-misplaced-const): the procedure pointer itself is meant to stay
        const WNDPROC own = ProcedureOf(spare);
        const LRESULT ownAnswer = OwnAnswer(spare);
        std::vector<const SWinControl*> noted;
        auto wrapper = std::make_unique<NotingButton>(spare, noted);
        {
            ProcedureSpy later(spare);
            wrapper.reset();
            EXPECT_EQ(ProcedureOf(spare), later.Proc()) << "the later subclasser was unhooked";
            EXPECT_EQ(GetWindowLongA(spare, GWL_USERDATA), 0) << "the slot names the destroyed wrapper";
            // The later subclasser still calls SubclassProc, which forwards.
            ExpectOnePass(spare, ownAnswer, noted, &later, {});

            // A wrapper made now joins below the later subclasser.
            wrapper = std::make_unique<NotingButton>(spare, noted);
            EXPECT_EQ(wrapper->PrevWndProc, own);
            ExpectOnePass(spare, ownAnswer, noted, &later, { wrapper.get() });
            wrapper.reset();
        }
        // The later subclasser has put SubclassProc back: the next message
        // through it takes it off.
        EXPECT_EQ(ProcedureOf(spare), &SWinControl::SubclassProc);
        ExpectOnePass(spare, ownAnswer, noted, nullptr, {});
        EXPECT_EQ(ProcedureOf(spare), own);
        wrapper = std::make_unique<NotingButton>(spare, noted);
        ExpectOnePass(spare, ownAnswer, noted, nullptr, { wrapper.get() });
        wrapper.reset();
        EXPECT_EQ(ProcedureOf(spare), own);
    });
}

TEST(WrapperChain, TheUserDataSlotIsTheOwnersToWriteAndNeverTrusted)
{
    // A value of the owner's that is no wrapper.
    static constexpr LONG kOwnersValue = 0x5;
    RunInDialog([](TestDialog& d) {
        HWND spare = GetDlgItem(d.Window, IDC_SPARE);
        const LRESULT ownAnswer = OwnAnswer(spare);
        std::vector<const SWinControl*> noted;
        auto wrapper = std::make_unique<NotingButton>(spare, noted);
        SetWindowLongA(spare, GWL_USERDATA, kOwnersValue);
        ExpectOnePass(spare, ownAnswer, noted, nullptr, { wrapper.get() });
        {
            // The wrapper goes while a later subclasser keeps SubclassProc in the chain.
            ProcedureSpy later(spare);
            wrapper.reset();
            EXPECT_EQ(GetWindowLongA(spare, GWL_USERDATA), kOwnersValue);
            ExpectOnePass(spare, ownAnswer, noted, &later, {});
        }
        ExpectOnePass(spare, ownAnswer, noted, nullptr, {});
        SetWindowLongA(spare, GWL_USERDATA, 0);
    });
}

TEST(WrapperChain, AnyOneOfThreeWrappersGoesAndTheOtherTwoServeOn)
{
    enum {
        kOldest,
        kMiddle,
        kNewest
    };
    const struct {
        const char* Name;
        int Going;
    } cases[] = {
        { "the newest goes", kNewest },
        { "the middle one goes", kMiddle },
        { "the oldest goes", kOldest },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RunInDialog([&](const TestDialog& d) {
            HWND spare = GetDlgItem(d.Window, IDC_SPARE);
            const LRESULT ownAnswer = OwnAnswer(spare);
            std::vector<const SWinControl*> noted;
            std::unique_ptr<NotingButton> wrappers[3];
            for (auto& wrapper : wrappers)
                wrapper = std::make_unique<NotingButton>(spare, noted);
            wrappers[c.Going].reset();
            std::vector<const SWinControl*> left;
            for (int i = kNewest; i >= kOldest; --i) {
                if (wrappers[i])
                    left.push_back(wrappers[i].get());
            }
            ExpectOnePass(spare, ownAnswer, noted, nullptr, left);
        });
    }
}

// What a later subclasser finds on the dying control once WM_NCDESTROY has
// been through the wrappers: the window properties of the layer that are
// left, and the user-data slot.
WNDPROC g_beneathInspector;
std::vector<std::string> g_propertiesLeft;
LONG g_userDataLeft;

BOOL CALLBACK NoteLayerProperty(HWND, LPSTR name, HANDLE, ULONG_PTR)
{
    // Atoms have no name to read.
    if (HIWORD(reinterpret_cast<ULONG_PTR>(name)) && std::strncmp(name, "Orvane.", 7) == 0)
        g_propertiesLeft.emplace_back(name);
    return TRUE;
}

LRESULT CALLBACK InspectAfterNcDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CallWindowProcA(g_beneathInspector, window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        EnumPropsExA(window, &NoteLayerProperty, 0);
        g_userDataLeft = GetWindowLongA(window, GWL_USERDATA);
    }
    return result;
}

TEST(WrapperLifetime, AtWmNcDestroyEveryWrapperSeesItThenAllLetGoBeforeItReturns)
{
    HWND button = CreateWindowExA(0, "BUTTON", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 50, nullptr, nullptr,
        GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(button, nullptr);
    std::vector<const SWinControl*> noted;
    NotingButton oldest(button, noted, WM_NCDESTROY);
    NotingButton newest(button, noted, WM_NCDESTROY);
    g_beneathInspector = reinterpret_cast<WNDPROC>(
        SetWindowLongA(button, GWL_WNDPROC, reinterpret_cast<LONG>(&InspectAfterNcDestroy)));
    g_propertiesLeft.clear();
    g_userDataLeft = -1;

    ASSERT_TRUE(DestroyWindow(button));
    const std::vector<const SWinControl*> both = { &newest, &oldest };
    EXPECT_EQ(noted, both);
    EXPECT_EQ(g_propertiesLeft, std::vector<std::string> {});
    EXPECT_EQ(g_userDataLeft, 0);
    EXPECT_FALSE(newest.Attached);
    EXPECT_FALSE(oldest.Attached);
}

struct ListenerCase {
    const char* Name;
    bool AtDialog;
    bool AtControl;
};

const ListenerCase kListenerCases[] = {
    { "no listener", false, false },
    { "a listener at the dialog", true, false },
    { "a listener at the control", false, true },
};

TEST(WrapperMessages, WmSizeTellsTheListenerOrPassesOn)
{
    for (const ListenerCase& c : kListenerCases) {
        SCOPED_TRACE(c.Name);
        std::vector<HWND> dialogTold;
        std::vector<HWND> controlTold;
        int dialogListenerGone = 0;
        int controlListenerGone = 0;
        CountingListener controlListener(controlTold, controlListenerGone);
        HWND dialogWindow = nullptr;
        HWND spare = nullptr;
        INT_PTR dialogAnswer = -1;
        LRESULT controlAnswer = -1;
        bool previousSaw = false;
        RunInDialog([&](TestDialog& d) {
            dialogWindow = d.Window;
            if (c.AtDialog)
                d.Listener = std::make_unique<CountingListener>(dialogTold, dialogListenerGone);
            spare = GetDlgItem(d.Window, IDC_SPARE);
            ProcedureSpy spy(spare);
            SButton wrapper(spare);
            if (c.AtControl)
                wrapper.Listener = &controlListener;

            dialogAnswer = SDialog::DialogProc(d.Window, WM_SIZE, 0, MAKELPARAM(10, 20));
            SendMessageA(d.Window, WM_SIZE, 0, MAKELPARAM(10, 20));
            controlAnswer = SendMessageA(spare, WM_SIZE, 0, MAKELPARAM(5, 6));
            previousSaw = spy.Saw(WM_SIZE);
        });
        EXPECT_EQ(dialogAnswer, 0);
        const std::vector<HWND> none;
        EXPECT_EQ(dialogTold, c.AtDialog ? std::vector<HWND>(2, dialogWindow) : none);
        EXPECT_EQ(controlTold, c.AtControl ? std::vector<HWND>(1, spare) : none);
        EXPECT_EQ(previousSaw, !c.AtControl);
        if (c.AtControl) {
            EXPECT_EQ(controlAnswer, 0);
        }
        EXPECT_EQ(dialogListenerGone, c.AtDialog ? 1 : 0) << "the dialog owns its listener";
        EXPECT_EQ(controlListenerGone, 0);
    }
}

TEST(WrapperMessages, WmCommandGoesToTheParentWithItsAnswer)
{
    const WPARAM command = MAKEWPARAM(kPlainCommand, 7);
    TestDialog dialog;
    dialog.CommandAnswer = 4321;
    LRESULT answer = 0;
    bool previousSaw = true;
    dialog.Script = [&](const TestDialog& d) {
        HWND spare = GetDlgItem(d.Window, IDC_SPARE);
        ProcedureSpy spy(spare);
        SButton wrapper(spare);
        answer = SendMessageA(spare, WM_COMMAND, command, 0x55);
        previousSaw = spy.Saw(WM_COMMAND);
    };
    EXPECT_EQ(dialog.Show(), kScriptDone);
    EXPECT_EQ(answer, 4321);
    EXPECT_FALSE(previousSaw);
    std::vector<TestDialog::Event> commands = dialog.EventsOf(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].WParam, command);
    EXPECT_EQ(commands[0].Code, 7u);
    EXPECT_EQ(commands[0].LParam, 0x55);
}

TEST(WrapperMessages, WmCommandAtAControlWithoutParentPassesOn)
{
    ScopedWindow edit("EDIT");
    ProcedureSpy spy(edit.Get());
    SEdit wrapper(edit.Get());
    EXPECT_EQ(wrapper.Parent, nullptr);
    SendMessageA(edit.Get(), WM_COMMAND, MAKEWPARAM(kPlainCommand, 0), 0);
    EXPECT_TRUE(spy.Saw(WM_COMMAND));
}

TEST(WrapperMessages, WithNothingToPassOnToTheDefaultProcedureAnswers)
{
    enum class Lack {
        Wrapper,
        WrappersWindow,
        PreviousProcedure
    };
    struct FallbackCase {
        const char* Name;
        Lack Lacking;
    };
    const FallbackCase cases[] = {
        { "SubclassProc on a window without a wrapper", Lack::Wrapper },
        { "a wrapper whose Window is null", Lack::WrappersWindow },
        { "a wrapper without a previous procedure", Lack::PreviousProcedure },
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ScopedWindow window("STATIC");
        HWND handle = window.Get();
        // NOLINTNEXTLINE(misc-misplaced-const): the procedure pointer itself is meant to stay
        const WNDPROC own = ProcedureOf(handle);
        std::unique_ptr<SWinControl> wrapper;
        if (c.Lacking == Lack::Wrapper) {
            SetWindowLongA(handle, GWL_WNDPROC, reinterpret_cast<LONG>(&SWinControl::SubclassProc));
        } else {
            wrapper = std::make_unique<SWinControl>(handle);
            if (c.Lacking == Lack::WrappersWindow)
                wrapper->Window = nullptr;
            else
                wrapper->PrevWndProc = nullptr;
        }
        // The default procedure keeps a window's text by itself.
        EXPECT_EQ(SendMessageA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("fallback")), TRUE);
        EXPECT_EQ(SendMessageA(handle, WM_GETTEXTLENGTH, 0, 0), 8);
        if (wrapper)
            wrapper->Window = handle;
        else
            SetWindowLongA(handle, GWL_WNDPROC, reinterpret_cast<LONG>(own));
    }
}

TEST(WrapperMessages, AUnicodeControlIsServedThroughTheAnsiChain)
{
    HWND edit = CreateWindowExW(0, L"EDIT", L"\u3042\u3044", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
        GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(IsWindowUnicode(edit));
    wchar_t wide[8] = L"";
    {
        // Asked through GetWindowLongA, Windows may name a Unicode procedure by a
        // handle that only CallWindowProcA can call.
        SEdit wrapper(edit);
        EXPECT_STREQ(wrapper.Text.get(), "\x82\xA0\x82\xA2");
        // Both ways through the wrapper's ANSI procedure and back to Unicode.
        EXPECT_TRUE(SetWindowTextW(edit, L"\u3046x"));
        EXPECT_EQ(GetWindowTextW(edit, wide, 8), 2);
        EXPECT_STREQ(wide, L"\u3046x");
        wrapper.RefreshText();
        EXPECT_STREQ(wrapper.Text.get(), "\x82\xA4x");
    }
    // Which value names the procedure put back, and whether the control counts
    // as Unicode again, is the platform's business; that it serves Unicode text
    // is the wrapper's.
    EXPECT_NE(ProcedureOf(edit), &SWinControl::SubclassProc);
    EXPECT_TRUE(SetWindowTextW(edit, L"\u3048"));
    EXPECT_EQ(GetWindowTextW(edit, wide, 8), 1);
    EXPECT_STREQ(wide, L"\u3048");
    DestroyWindow(edit);
}

struct StorageCase {
    const char* Name;
    std::string Stored;
    std::string Next;
    bool SameStorage;
    std::vector<std::size_t> Allocations;
};

TEST(WrapperText, RefreshTextKeepsOrReplacesTheStoredCopy)
{
    const std::string fits(255, 'a');
    const std::string over(256, 'b');
    const StorageCase cases[] = {
        { "unchanged", "abcdef", "abcdef", true, {} },
        { "6 bytes, then 3: written in place", "abcdef", "xyz", true, {} },
        { "5 bytes, then 3: written in place", "abcde", "xyz", true, {} },
        { "4 bytes, then 3: 4 is not less than 4", "abcd", "xyz", false, { 4 } },
        { "3 bytes, then 8", "abc", "abcdefgh", false, { 9 } },
        { "emptied", "abc", "", true, {} },
        { "255 bytes, read on the stack", "abc", fits, false, { 256 } },
        { "256 bytes, read through a block", "abc", over, false, { 257, 257 } },
        { "256 bytes unchanged", over, over, true, { 257 } },
    };
    RunInDialog([&](TestDialog& d) {
        HWND note = GetDlgItem(d.Window, IDC_NOTE);
        for (const StorageCase& c : cases) {
            SCOPED_TRACE(c.Name);
            SetWindowTextA(note, c.Stored.c_str());
            std::unique_ptr<SEdit> edit;
            {
                AllocationLog attachLog;
                edit = std::make_unique<SEdit>(note);
                attachLog.Close();
                ASSERT_EQ(attachLog.AllocatedSizes(), std::vector<std::size_t> { c.Stored.size() + 1 });
            }
            ASSERT_EQ(edit->Text.get(), c.Stored);
            char* before = edit->Text.get();
            SetWindowTextA(note, c.Next.c_str());

            AllocationLog log;
            edit->RefreshText();
            log.Close();
            EXPECT_EQ(edit->Text.get(), c.Next);
            EXPECT_EQ(edit->Text.get() == before, c.SameStorage);
            EXPECT_EQ(log.AllocatedSizes(), c.Allocations);
            // Every block but the new copy is gone again, and the old copy with it.
            std::vector<const void*> gone;
            for (const AllocationLog::Block& block : log.Allocated()) {
                if (block.Address != edit->Text.get())
                    gone.push_back(block.Address);
            }
            if (!c.SameStorage)
                gone.push_back(before);
            std::vector<const void*> released = log.Released();
            std::sort(gone.begin(), gone.end());
            std::sort(released.begin(), released.end());
            EXPECT_EQ(released, gone);
        }
    });
}

// An edit field whose WM_GETTEXTLENGTH answers a count of the test's: Windows
// documents the count only as at least the length of the text, and a control
// of someone else's may answer anything.
class ReportingEdit : public SEdit {
public:
    ReportingEdit(HWND window, LRESULT reportedLength)
        : SEdit(window)
        , ReportedLength(reportedLength)
    {
    }

    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_GETTEXTLENGTH)
            return ReportedLength;
        return SEdit::WindowProc(window, message, wParam, lParam);
    }

private:
    LRESULT ReportedLength;
};

TEST(WrapperText, RefreshTextTakesTheReportedLengthAsABoundOnly)
{
    struct ReportCase {
        const char* Name;
        const char* Stored;
        LRESULT Reported;
        const char* Next;
        const char* Kept;
        bool SameStorage;
        std::vector<std::size_t> Allocations;
    };
    const ReportCase cases[] = {
        // Sized by the reported length, so cut to it rather than overrun.
        { "less: cut, in place", "abcdef", 3, "abcdefghijkl", "abc", true, {} },
        { "less: cut, new storage", "ab", 3, "abcdefghijkl", "abc", false, { 4 } },
        // The storage follows the text that came, not the count.
        { "more: in place, 4 is less than 6", "abcdef", 9, "xyz", "xyz", true, {} },
        { "more: new storage of the text's size", "ab", 9, "xyz", "xyz", false, { 4 } },
        { "far more: read through a block", "ab", 300, "xyz", "xyz", false, { 301, 4 } },
    };
    RunInDialog([&](TestDialog& d) {
        HWND note = GetDlgItem(d.Window, IDC_NOTE);
        for (const ReportCase& c : cases) {
            SCOPED_TRACE(c.Name);
            SetWindowTextA(note, c.Stored);
            ReportingEdit edit(note, c.Reported);
            char* before = edit.Text.get();
            SetWindowTextA(note, c.Next);
            AllocationLog log;
            edit.RefreshText();
            log.Close();
            EXPECT_STREQ(edit.Text.get(), c.Kept);
            EXPECT_EQ(edit.Text.get() == before, c.SameStorage);
            EXPECT_EQ(log.AllocatedSizes(), c.Allocations);
        }
    });
}

TEST(WrapperText, RefreshTextKeepsATextCutInsideACharacterWhileItStaysTheSame)
{
    // Given a limit that falls inside あ, Wine's GetWindowTextA keeps its lead
    // byte before the terminator: the stored copy then ends in it too, and
    // the comparison must stop at the terminators (the heap bytes after the
    // two blocks differ).
    RunInDialog([](TestDialog& d) {
        HWND note = GetDlgItem(d.Window, IDC_NOTE);
        SetWindowTextA(note, (std::string(256, 'a') + "\x82\xA0" + "b").c_str());
        ReportingEdit edit(note, 257);
        edit.RefreshText();
        const std::string cut = edit.Text.get();
        ASSERT_LE(cut.size(), 257u);
        char* before = edit.Text.get();
        AllocationLog log;
        edit.RefreshText();
        log.Close();
        EXPECT_EQ(edit.Text.get(), before);
        EXPECT_EQ(edit.Text.get(), cut);
        EXPECT_EQ(log.AllocatedSizes(), std::vector<std::size_t> { 258 }) << "only the block the text is read into";
    });
}

struct GetTextCase {
    const char* Name;
    const char* Stored; // null: no stored text
    std::int32_t Capacity;
    std::string_view Written;
};

// In code page 932: "\x82\xA0\x82\xA2\x82\xA4" is three hiragana; the trail
// byte of "\x83\x81" lies in the lead-byte range.
const GetTextCase kGetTextCases[] = {
    { "fits with its terminator", "abcde", 6, "abcde\0"sv },
    { "one byte short", "abcde", 5, "abcd\0"sv },
    { "room for the terminator only", "abcde", 1, "\0"sv },
    { "capacity 0", "abcde", 0, ""sv },
    { "negative capacity", "abcde", -1, ""sv },
    { "no text, capacity 1", nullptr, 1, "\0"sv },
    { "no text, capacity 0", nullptr, 0, ""sv },
    { "double-byte text that fits", "\x82\xA0\x82\xA2\x82\xA4", 7, "\x82\xA0\x82\xA2\x82\xA4\0"sv },
    { "cut after a whole character", "\x82\xA0\x82\xA2\x82\xA4", 5, "\x82\xA0\x82\xA2\0"sv },
    { "lead byte at capacity - 2", "\x82\xA0\x82\xA2\x82\xA4", 6, "\x82\xA0\x82\xA2\0\0"sv },
    { "lead byte at 0, capacity 2", "\x82\xA0\x82\xA2", 2, "\0\0"sv },
    { "single byte, then a lead byte at capacity - 2", "a\x82\xA0", 3, "a\0\0"sv },
    { "trail byte in the lead range at capacity - 2", "\x83\x81\x83\x82", 3, "\x83\x81\0"sv },
    { "lead byte after such a trail byte", "\x83\x81\x83\x82", 4, "\x83\x81\0\0"sv },
};

TEST(WrapperText, GetTextCopiesTheStoredTextCutToTheCapacity)
{
    constexpr std::size_t kBufferBytes = 16;
    RunInDialog([](TestDialog& d) {
        HWND note = GetDlgItem(d.Window, IDC_NOTE);
        for (const GetTextCase& c : kGetTextCases) {
            SCOPED_TRACE(c.Name);
            SetWindowTextA(note, c.Stored ? c.Stored : "");
            SEdit edit(note);
            if (c.Stored) {
                // Through the real control and back, in code page 932.
                ASSERT_STREQ(edit.Text.get(), c.Stored);
            } else {
                edit.Text.reset();
            }
            char buffer[kBufferBytes];
            std::memset(buffer, '#', sizeof buffer);
            edit.GetText(buffer, c.Capacity);
            std::string expected(c.Written);
            expected.resize(kBufferBytes, '#');
            EXPECT_EQ(std::string(buffer, sizeof buffer), expected);
        }
    });
}

TEST(WinControlLayout, VirtualTablePutsTheDestructorInItsFixedPlace)
{
    ExpectPlaces({
        { "SWinControl::OnSize", SlotOf(&SWinControl::OnSize), 0 },
        { "SWinControl::OnCommand", SlotOf(&SWinControl::OnCommand), 1 },
        { "SWinControl::WindowProc", SlotOf(&SWinControl::WindowProc), 2 },
        // The destructor's two entries at 3 and 4.
        { "SWinControl::Attach", SlotOf(&SWinControl::Attach), 5 },
        { "SWinControl::RefreshText", SlotOf(&SWinControl::RefreshText), 6 },
    });
}

TEST(WinControlLayout, MembersSitAtTheirFixedOffsets)
{
    // On 32-bit Windows, after the virtual table's address.
    ScopedWindow button("BUTTON");
    SButton w(button.Get());
    ExpectPlaces({
        { "SWinControl::SpareWord1", OffsetIn(w, w.SpareWord1), 4 },
        { "SWinControl::Window", OffsetIn(w, w.Window), 8 },
        { "SWinControl::Parent", OffsetIn(w, w.Parent), 12 },
        { "SWinControl::SpareWord2", OffsetIn(w, w.SpareWord2), 16 },
        { "SWinControl::Text", OffsetIn(w, w.Text), 20 },
        { "SWinControl::ParamWords", OffsetIn(w, w.ParamWords), 24 },
        { "SWinControl::Listener", OffsetIn(w, w.Listener), 64 },
        { "SWinControl::PrevWndProc", OffsetIn(w, w.PrevWndProc), 68 },
        { "SWinControl::Attached", OffsetIn(w, w.Attached), 72 },
    });
}

} // namespace
