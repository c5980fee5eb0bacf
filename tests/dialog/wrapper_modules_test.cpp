// The control wrappers beside other copies of themselves: two modules built
// from the dialog layer's sources (tests/dialog/wrapper_module.cpp), each wrapping the
// same control, loaded and freed as plug-ins are.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/dialog/test_dialog.h"
#include "tests/dialog/wrapper_module.h"
#include "tools/harness/loaded_plugin.h"
#include "tools/harness/plugin_paths.h"

namespace {

// The probe: only the button's own procedure answers it nonzero.
constexpr UINT kProbe = WM_GETDLGCODE;

// The wrappers that saw the probe, in order.
std::vector<const void*> g_noted;

void NoteProbe(const void* wrapper, UINT message)
{
    if (message == kProbe)
        g_noted.push_back(wrapper);
}

// One loaded copy of the second module.
class WrapperModule {
public:
    explicit WrapperModule(const char* name)
        : Name(name)
        , Module(ProgramFolder() + name)
    {
        EXPECT_TRUE(Module.Loaded()) << name << ": " << GetLastError();
    }

    void* Wrap(HWND control, const char* how = "Wrap") const
    {
        return Module.Export<wrapper_module::WrapProc>(how)(control, &NoteProbe);
    }
    void Unwrap(void* wrapper) const { Module.Export<wrapper_module::UnwrapProc>("Unwrap")(wrapper); }
    WNDPROC SubclassProc() const
    {
        return Module.Export<wrapper_module::SubclassProcedureProc>("SubclassProcedure")();
    }

    const char* Name;

private:
    LoadedPlugin Module;
};

WNDPROC ProcedureOf(HWND window)
{
    return reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC));
}

// Sends the probe: the button's own procedure answers, and on the way the
// wrappers given, in this order, see it once each.
void ExpectOnePass(HWND control, LRESULT ownAnswer, const std::vector<const void*>& wrappers)
{
    g_noted.clear();
    EXPECT_EQ(SendMessageA(control, kProbe, 0, 0), ownAnswer);
    EXPECT_EQ(g_noted, wrappers);
}

TEST(WrapperModules, EachModuleKeepsAChainOfItsOwnAndEitherMayGoFirst)
{
    struct OrderCase {
        const char* Name;
        bool OlderGoesFirst;
        // Whether the older module must stay loaded: its procedure was left
        // under the newer one's when its last wrapper went.
        bool OlderStays;
        const char* Older; // a copy of its own when it stays
    };
    const OrderCase cases[] = {
        { "the newer module's wrapper goes first", false, false, "wrapper-module-a.dll" },
        { "the older module's wrapper goes first", true, true, "wrapper-module-c.dll" },
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ScopedWindow button("BUTTON");
        HWND control = button.Get();
        // NOLINTNEXTLINE(misc-misplaced-const): the procedure pointer itself is meant to stay
        const WNDPROC own = ProcedureOf(control);
        const LRESULT ownAnswer = SendMessageA(control, kProbe, 0, 0);
        ASSERT_NE(ownAnswer, 0);

        std::optional<WrapperModule> older(std::in_place, c.Older);
        std::optional<WrapperModule> newer(std::in_place, "wrapper-module-b.dll");
        void* olderWrapper = older->Wrap(control);
        EXPECT_EQ(ProcedureOf(control), older->SubclassProc());
        void* newerWrapper = newer->Wrap(control);
        EXPECT_EQ(ProcedureOf(control), newer->SubclassProc()) << "the newer module joined the older one's chain";
        ExpectOnePass(control, ownAnswer, { newerWrapper, olderWrapper });

        if (c.OlderGoesFirst) {
            older->Unwrap(olderWrapper);
            ExpectOnePass(control, ownAnswer, { newerWrapper });
            newer->Unwrap(newerWrapper);
        } else {
            newer->Unwrap(newerWrapper);
            ExpectOnePass(control, ownAnswer, { olderWrapper });
            older->Unwrap(olderWrapper);
        }
        older.reset();
        newer.reset();
        EXPECT_EQ(GetModuleHandleA("wrapper-module-b.dll"), nullptr);
        EXPECT_EQ(GetModuleHandleA(c.Older) != nullptr, c.OlderStays);

        // Whatever is left of either module in front of the button's own
        // procedure forwards this one and takes itself off.
        ExpectOnePass(control, ownAnswer, {});
        EXPECT_EQ(ProcedureOf(control), own);
    }
}

TEST(WrapperModules, AModuleWhoseProcedureALaterSubclasserPutsBackOutlivesItsUnloading)
{
    ScopedWindow button("BUTTON");
    HWND control = button.Get();
    // NOLINTNEXTLINE(misc-misplaced-const): the procedure pointer itself is meant to stay
    const WNDPROC own = ProcedureOf(control);
    const LRESULT ownAnswer = SendMessageA(control, kProbe, 0, 0);

    constexpr const char* kName = "wrapper-module-d.dll";
    std::optional<WrapperModule> module(std::in_place, kName);
    void* wrapper = module->Wrap(control);
    {
        ProcedureSpy later(control);
        module->Unwrap(wrapper);
        ExpectOnePass(control, ownAnswer, {});
    }
    // The later subclasser has put the module's procedure back in front.
    EXPECT_EQ(ProcedureOf(control), module->SubclassProc());
    module.reset();
    // However often it is freed: a reference would go with a second free.
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(GetModuleHandleA(kName), nullptr) << "unloaded after " << i + 1 << " frees";
        FreeLibrary(GetModuleHandleA(kName));
    }
    ASSERT_NE(GetModuleHandleA(kName), nullptr) << "unloaded after 3 frees";
    ExpectOnePass(control, ownAnswer, {});
    EXPECT_EQ(ProcedureOf(control), own);
}

// A later subclasser through comctl32, as other code in the process may set one.
class CommonControlsSubclasser {
public:
    explicit CommonControlsSubclasser(HWND window)
        : Window(window)
    {
        EXPECT_TRUE(SetWindowSubclass(window, &Proc, kId, 0));
    }
    ~CommonControlsSubclasser() { RemoveWindowSubclass(Window, &Proc, kId); }

    CommonControlsSubclasser(const CommonControlsSubclasser&) = delete;
    CommonControlsSubclasser& operator=(const CommonControlsSubclasser&) = delete;

private:
    static constexpr UINT_PTR kId = 1;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
    {
        return DefSubclassProc(window, message, wParam, lParam);
    }

    HWND Window;
};

TEST(WrapperModules, AWrapperThatLeavesAtItsControlsDestructionLetsItsModuleUnload)
{
    // The dying control never calls the module again, whoever sits in front.
    constexpr const char* kName = "wrapper-module-e.dll";
    const struct {
        const char* Name;
        bool CommonControls;
    } cases[] = {
        { "a later subclasser by SetWindowLong", false },
        { "a later subclasser by comctl32", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HWND control = CreateWindowExA(0, "BUTTON", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 50, nullptr, nullptr,
            GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(control, nullptr);
        {
            std::optional<WrapperModule> module(std::in_place, kName);
            module->Wrap(control, "WrapLeavingAtNcDestroy");
            std::optional<ProcedureSpy> spy;
            std::optional<CommonControlsSubclasser> subclasser;
            if (c.CommonControls)
                subclasser.emplace(control);
            else
                spy.emplace(control);
            EXPECT_NE(ProcedureOf(control), module->SubclassProc());
            ASSERT_TRUE(DestroyWindow(control));
        }
        EXPECT_EQ(GetModuleHandleA(kName), nullptr) << "the module stays pinned";
    }
}

} // namespace
