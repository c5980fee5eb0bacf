// SDialog on real dialogs: the test program's own template, the platform's
// modal loop, commands sent from the dialog's own handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include "tests/common/object_layout.h"
#include "tests/dialog/test_dialog.h"

namespace {

struct CommandCase {
    const char* Name;
    WPARAM WParam;
    INT_PTR HandlerResult; // IDOK and IDCANCEL end the dialog and answer 1
    std::int32_t ResultId;
    INT_PTR ShowResult;
};

// Each case follows a handled IDRETRY, so "unchanged" reads 4.
const CommandCase kCommandCases[] = {
    { "IDCANCEL ends the dialog", MAKEWPARAM(IDCANCEL, BN_CLICKED), 1, IDCANCEL, IDCANCEL },
    { "IDOK whatever its notification code", MAKEWPARAM(IDOK, EN_CHANGE), 1, IDOK, IDOK },
    { "IDTIMEOUT, the last entry", MAKEWPARAM(IDTIMEOUT, 0), 1, IDTIMEOUT, kScriptDone },
    { "IDTIMEOUT with code 0xFFFF", MAKEWPARAM(IDTIMEOUT, 0xFFFF), 1, IDTIMEOUT, kScriptDone },
    { "IDCONTINUE", MAKEWPARAM(IDCONTINUE, 0), 1, IDCONTINUE, kScriptDone },
    { "IDABORT", MAKEWPARAM(IDABORT, 0), 1, IDABORT, kScriptDone },
    { "IDIGNORE", MAKEWPARAM(IDIGNORE, 0), 1, IDIGNORE, kScriptDone },
    { "IDYES", MAKEWPARAM(IDYES, 0), 1, IDYES, kScriptDone },
    { "IDNO", MAKEWPARAM(IDNO, 0), 1, IDNO, kScriptDone },
    { "IDCLOSE", MAKEWPARAM(IDCLOSE, 0), 1, IDCLOSE, kScriptDone },
    { "IDHELP", MAKEWPARAM(IDHELP, 0), 1, IDHELP, kScriptDone },
    { "IDTRYAGAIN", MAKEWPARAM(IDTRYAGAIN, 0), 1, IDTRYAGAIN, kScriptDone },
    { "12, outside the table", MAKEWPARAM(12, 0), 1, 0, kScriptDone },
    { "12 with IDOK as its code", MAKEWPARAM(12, IDOK), 1, 0, kScriptDone },
    { "IDYES not handled", MAKEWPARAM(IDYES, 0), 0, IDRETRY, kScriptDone },
    { "IDYES answered 2", MAKEWPARAM(IDYES, 0), 2, IDRETRY, kScriptDone },
    { "12 not handled", MAKEWPARAM(12, 0), 0, IDRETRY, kScriptDone },
};

TEST(DialogCommands, ResultIdFollowsTheLastHandledCommand)
{
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(c.Name);
        TestDialog dialog;
        HWND apply = nullptr;
        dialog.Script = [&](TestDialog& d) {
            d.CommandResult = 1;
            SendMessageA(d.Window, WM_COMMAND, MAKEWPARAM(IDRETRY, 0), 0);
            EXPECT_EQ(d.ResultId, IDRETRY);
            d.CommandResult = c.HandlerResult;
            apply = GetDlgItem(d.Window, IDC_APPLY);
            SendMessageA(d.Window, WM_COMMAND, c.WParam, reinterpret_cast<LPARAM>(apply));
        };
        EXPECT_EQ(dialog.Show(), c.ShowResult);
        EXPECT_EQ(dialog.ResultId, c.ResultId);

        std::vector<TestDialog::Event> commands = dialog.EventsOf(WM_COMMAND);
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[1].WParam, c.WParam);
        EXPECT_EQ(commands[1].Code, HIWORD(c.WParam));
        EXPECT_EQ(commands[1].LParam, reinterpret_cast<LPARAM>(apply));
    }
}

TEST(DialogCommands, OkReadsTheEditFieldBeforeTheWindowGoes)
{
    TestDialog dialog;
    // The posted IDOK, not the end of the script, ends the dialog.
    dialog.EndAfterScript = false;
    dialog.Script = [](TestDialog& d) {
        SetDlgItemTextA(d.Window, IDC_NAME, "\x82\xA0\x82\xA2 Orvane");
        PostMessageA(d.Window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    EXPECT_EQ(dialog.Show(), IDOK);
    EXPECT_EQ(dialog.ResultId, IDOK);
    EXPECT_EQ(dialog.SavedName, "\x82\xA0\x82\xA2 Orvane");
}

struct SizeCase {
    const char* Name;
    bool Move; // to (100, 50)-(500, 350) while initialising
};

const SizeCase kSizeCases[] = {
    { "the template's size", false },
    { "moved to (100, 50)-(500, 350)", true },
};

TEST(DialogStart, PostsOneWmSizeWithTheOuterSizeAfterInit)
{
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(c.Name);
        TestDialog dialog;
        if (c.Move)
            dialog.Init = [](TestDialog& d) { MoveWindow(d.Window, 100, 50, 400, 300, FALSE); };
        RECT outer {};
        RECT client {};
        dialog.Script = [&](TestDialog& d) {
            GetWindowRect(d.Window, &outer);
            GetClientRect(d.Window, &client);
        };
        EXPECT_EQ(dialog.Show(), kScriptDone);

        if (c.Move) {
            EXPECT_EQ(outer.right - outer.left, 400);
            EXPECT_EQ(outer.bottom - outer.top, 300);
        }
        ASSERT_NE(outer.right - outer.left, client.right) << "the template has no frame";
        // The marker was posted during init: a sent WM_SIZE would come before it.
        auto marker = std::find_if(dialog.Events.begin(), dialog.Events.end(),
            [](const TestDialog::Event& e) { return e.Message == kInitMarker; });
        ASSERT_NE(marker, dialog.Events.end());
        std::vector<TestDialog::Event> after;
        std::copy_if(marker + 1, dialog.Events.end(), std::back_inserter(after),
            [](const TestDialog::Event& e) { return e.Message == WM_SIZE; });
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].WParam, 0u);
        EXPECT_EQ(LOWORD(after[0].LParam), outer.right - outer.left);
        EXPECT_EQ(HIWORD(after[0].LParam), outer.bottom - outer.top);
    }
}

TEST(DialogStart, AnswersWmInitDialogWithTheInitHandlersResult)
{
    struct InitCase {
        std::optional<INT_PTR> HandlerResult;
        LRESULT Answer;
    };
    const InitCase cases[] = { { std::nullopt, 1 }, { 0, 0 }, { 7, 7 } };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "handler result " << c.Answer);
        TestDialog dialog;
        dialog.InitResult = c.HandlerResult;
        LRESULT answer = -1;
        // The dialog manager hands a dialog procedure's WM_INITDIALOG result
        // back to the sender unchanged.
        dialog.Script = [&](const TestDialog& d) { answer = SendMessageA(d.Window, WM_INITDIALOG, 0, 0); };
        EXPECT_EQ(dialog.Show(), kScriptDone);
        EXPECT_EQ(answer, c.Answer);
        EXPECT_EQ(dialog.EventsOf(WM_INITDIALOG).size(), 2u);
    }
}

TEST(DialogBinding, TheFirstMessageTakesThePendingDialog)
{
    TestDialog dialog;
    dialog.ResultId = 55;
    HWND seen = nullptr;
    LONG userData = 0;
    dialog.Script = [&](TestDialog& d) {
        seen = d.Window;
        userData = GetWindowLongA(d.Window, GWL_USERDATA);
    };
    EXPECT_EQ(dialog.Show(), kScriptDone);

    EXPECT_EQ(dialog.PendingAtInit, nullptr);
    EXPECT_EQ(dialog.UserDataAtInit, reinterpret_cast<LONG>(&dialog));
    EXPECT_EQ(userData, reinterpret_cast<LONG>(&dialog));
    EXPECT_EQ(dialog.ResultIdAtInit, 0);
    EXPECT_NE(seen, nullptr);
    // The window is gone; the handle stays recorded.
    EXPECT_EQ(dialog.Window, seen);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(g_pendingDialog, nullptr);
}

TEST(DialogBinding, OwnerIsTheGivenOneOrTheParentWhenThereIsOne)
{
    ScopedWindow helper("STATIC");
    struct OwnerCase {
        const char* Name;
        HWND Given;
        HWND AtInit;
    };
    const OwnerCase cases[] = {
        { "given", helper.Get(), helper.Get() },
        // Without an owner the dialog has no parent at first; one given later
        // is picked up by the next message.
        { "none, then a parent", nullptr, nullptr },
    };
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TestDialog dialog(c.Given);
        HWND ownerBefore = reinterpret_cast<HWND>(-1);
        HWND parentAfter = nullptr;
        dialog.Script = [&](TestDialog& d) {
            ownerBefore = d.Owner;
            SetWindowLongA(d.Window, GWL_HWNDPARENT, reinterpret_cast<LONG>(helper.Get()));
            parentAfter = GetParent(d.Window);
            SendMessageA(d.Window, WM_NULL, 0, 0);
        };
        EXPECT_EQ(dialog.Show(), kScriptDone);
        EXPECT_EQ(dialog.OwnerAtInit, c.AtInit);
        EXPECT_EQ(ownerBefore, c.AtInit);
        EXPECT_EQ(parentAfter, helper.Get());
        EXPECT_EQ(dialog.Owner, helper.Get());
    }
}

TEST(DialogBinding, EachShowingRecordsItsOwnWindowAndOwner)
{
    ScopedWindow helper("STATIC");
    struct ShowingCase {
        const char* Name;
        HWND Given;
    };
    const ShowingCase cases[] = {
        { "given an owner", helper.Get() },
        // The first showing records the parent that it gets later; that parent
        // is no owner for the next one.
        { "without an owner", nullptr },
    };
    for (const ShowingCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TestDialog dialog(c.Given);
        HWND first = nullptr;
        dialog.Script = [&](TestDialog& d) {
            first = d.Window;
            SetWindowLongA(d.Window, GWL_HWNDPARENT, reinterpret_cast<LONG>(helper.Get()));
            SendMessageA(d.Window, WM_NULL, 0, 0);
            d.ResultId = 7;
        };
        ASSERT_EQ(dialog.Show(), kScriptDone);
        ASSERT_EQ(dialog.Owner, helper.Get());

        HWND second = nullptr;
        HWND ownerOfSecond = reinterpret_cast<HWND>(-1);
        dialog.Script = [&](const TestDialog& d) {
            second = d.Window;
            ownerOfSecond = GetWindow(d.Window, GW_OWNER);
        };
        EXPECT_EQ(dialog.Show(), kScriptDone);
        EXPECT_EQ(dialog.WindowAtInit, dialog.Shown) << "the first showing's window, destroyed: " << first;
        EXPECT_EQ(second, dialog.Shown);
        EXPECT_EQ(dialog.OwnerAtInit, c.Given);
        EXPECT_EQ(ownerOfSecond, c.Given);
        EXPECT_EQ(dialog.ResultIdAtInit, 0);
    }
}

TEST(DialogBinding, AnOwnerSetBeforeAShowingIsTheOneItRunsWith)
{
    ScopedWindow helper("STATIC");
    ScopedWindow other("STATIC");
    struct SetCase {
        const char* Name;
        HWND Given;
        bool ShownBefore;
        bool ParentRecordedBefore; // during the showing before
    };
    const SetCase cases[] = {
        { "set before the first showing", nullptr, false, false },
        { "set in place of the given one", helper.Get(), true, false },
        { "set in place of a recorded parent", nullptr, true, true },
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TestDialog dialog(c.Given);
        if (c.ShownBefore) {
            dialog.Script = [&](TestDialog& d) {
                if (c.ParentRecordedBefore) {
                    SetWindowLongA(d.Window, GWL_HWNDPARENT, reinterpret_cast<LONG>(helper.Get()));
                    SendMessageA(d.Window, WM_NULL, 0, 0);
                }
            };
            ASSERT_EQ(dialog.Show(), kScriptDone);
        }
        dialog.Owner = other.Get();
        HWND owner = nullptr;
        BOOL ownerEnabled = TRUE;
        dialog.Script = [&](const TestDialog& d) {
            owner = GetWindow(d.Window, GW_OWNER);
            ownerEnabled = IsWindowEnabled(other.Get());
        };
        EXPECT_EQ(dialog.Show(), kScriptDone);
        EXPECT_EQ(dialog.OwnerAtInit, other.Get());
        EXPECT_EQ(owner, other.Get());
        EXPECT_FALSE(ownerEnabled) << "the owner stayed enabled during the modal loop";
        EXPECT_TRUE(IsWindowEnabled(other.Get()));
    }
}

TEST(DialogBinding, AParentRecordedTwoShowingsBackIsAnOwnerLikeAnyOther)
{
    // The first showing records its parent; the second runs with an owner set
    // in its place; the third is given that parent again, and runs with it.
    ScopedWindow parent("STATIC");
    ScopedWindow other("STATIC");
    TestDialog dialog;
    dialog.Script = [&](TestDialog& d) {
        SetWindowLongA(d.Window, GWL_HWNDPARENT, reinterpret_cast<LONG>(parent.Get()));
        SendMessageA(d.Window, WM_NULL, 0, 0);
    };
    ASSERT_EQ(dialog.Show(), kScriptDone);
    ASSERT_EQ(dialog.Owner, parent.Get());

    HWND owner = nullptr;
    dialog.Script = [&](const TestDialog& d) { owner = GetWindow(d.Window, GW_OWNER); };
    for (HWND given : { other.Get(), parent.Get() }) {
        SCOPED_TRACE(given == parent.Get() ? "the recorded parent again" : "another owner");
        dialog.Owner = given;
        owner = nullptr;
        EXPECT_EQ(dialog.Show(), kScriptDone);
        EXPECT_EQ(dialog.OwnerAtInit, given);
        EXPECT_EQ(owner, given);
    }
}

TEST(DialogLayout, VirtualTablePutsTheDestructorInItsFixedPlace)
{
    ExpectPlaces({
        { "SDialog::OnMessage", SlotOf(&SDialog::OnMessage), 0 },
        { "SDialog::OnSize", SlotOf(&SDialog::OnSize), 1 },
        { "SDialog::OnInitDialog", SlotOf(&SDialog::OnInitDialog), 2 },
        // The destructor's two entries follow: last.
        { "SDialog::OnCommand", SlotOf(&SDialog::OnCommand), 3 },
    });
}

TEST(DialogLayout, MembersSitAtTheirFixedOffsets)
{
    // On 32-bit Windows, after the virtual table's address.
    TestDialog dialog;
    const SDialog& d = dialog;
    ExpectPlaces({
        { "SDialog::Instance", OffsetIn(d, d.Instance), 4 },
        { "SDialog::TemplateId", OffsetIn(d, d.TemplateId), 8 },
        { "SDialog::ResultId", OffsetIn(d, d.ResultId), 12 },
        { "SDialog::Window", OffsetIn(d, d.Window), 16 },
        { "SDialog::Owner", OffsetIn(d, d.Owner), 20 },
        { "SDialog::SpareWord", OffsetIn(d, d.SpareWord), 24 },
        { "SDialog::Listener", OffsetIn(d, d.Listener), 28 },
    });
}

TEST(DialogFailure, ReturnsThePlatformsFailureValueWithResultIdZero)
{
    struct FailureCase {
        const char* Name;
        std::uint32_t TemplateId;
        HWND Owner;
        INT_PTR ShowResult;
    };
    const FailureCase cases[] = {
        { "no such template", IDD_MISSING, nullptr, -1 },
        { "an owner that is no window", IDD_TEST, reinterpret_cast<HWND>(0x7FF0), 0 },
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TestDialog dialog(c.Owner, c.TemplateId);
        dialog.ResultId = 9;
        EXPECT_EQ(dialog.ShowModal(), c.ShowResult);
        EXPECT_EQ(dialog.ResultId, 0);
        EXPECT_TRUE(dialog.Events.empty());
        EXPECT_EQ(dialog.Window, nullptr);
    }
}

TEST(DialogTemplate, OnlyTheLowWordOfTheTemplateIdCounts)
{
    TestDialog dialog(nullptr, 0xABCD0000u | IDD_TEST);
    EXPECT_EQ(dialog.Show(), kScriptDone);
}

} // namespace
