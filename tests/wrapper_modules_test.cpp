// The control wrappers beside other copies of themselves: two modules built
// from the dialog layer's sources (tests/wrapper_module.cpp), each wrapping the
// same control, loaded and freed as plug-ins are.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/test_dialog.h"
#include "tests/wrapper_module.h"
#include "tools/host/loaded_plugin.h"
#include "tools/host/plugin_paths.h"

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

    void* Wrap(HWND control) const { return Module.Export<wrapper_module::WrapProc>("Wrap")(control, &NoteProbe); }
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
    };
    // The case that leaves the older module loaded comes last.
    const OrderCase cases[] = {
        { "the newer module's wrapper goes first", false, false },
        { "the older module's wrapper goes first", true, true },
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ScopedWindow button("BUTTON");
        HWND control = button.Get();
        // NOLINTNEXTLINE(misc-misplaced-const): the procedure pointer itself is meant to stay
        const WNDPROC own = ProcedureOf(control);
        const LRESULT ownAnswer = SendMessageA(control, kProbe, 0, 0);
        ASSERT_NE(ownAnswer, 0);

        std::optional<WrapperModule> older(std::in_place, "wrapper-module-a.dll");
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
        EXPECT_EQ(GetModuleHandleA("wrapper-module-a.dll") != nullptr, c.OlderStays);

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

    std::optional<WrapperModule> module(std::in_place, "wrapper-module-a.dll");
    void* wrapper = module->Wrap(control);
    {
        ProcedureSpy later(control);
        module->Unwrap(wrapper);
        ExpectOnePass(control, ownAnswer, {});
    }
    // The later subclasser has put the module's procedure back in front.
    EXPECT_EQ(ProcedureOf(control), module->SubclassProc());
    module.reset();
    EXPECT_NE(GetModuleHandleA("wrapper-module-a.dll"), nullptr);
    ExpectOnePass(control, ownAnswer, {});
    EXPECT_EQ(ProcedureOf(control), own);
}

} // namespace
