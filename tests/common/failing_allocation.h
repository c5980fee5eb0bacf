// The fault-injecting build of the plug-in: the same module, with allocations
// that run out of memory at a chosen one and count what they hand out.
#pragma once

// Named by its file, beside Orvane.dll.
constexpr char kFailingPluginFile[] = "Orvane-failing-new.dll";

// Decimal N: the module's Nth allocation and every one after it answer null.
// Read once per load; unset or 0, nothing fails.
constexpr char kFailAllocationVariable[] = "ORVANE_FAIL_ALLOCATION";

// The blocks the module's operator new has handed out and its operator delete
// has not yet taken back; read through this export while the module is loaded.
constexpr char kLiveBlocksExport[] = "LiveBlocks";
using LiveBlocksProc = long (*)();

// Set to any value: as the last step of FreeLibrary's detach, after DllMain's
// (the runtime running the module's static destructors), the module writes
// "blocks live after the detach: N" to its standard output.
constexpr char kReportDetachVariable[] = "ORVANE_REPORT_DETACH";
