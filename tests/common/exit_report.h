// A module that runs what the program hands it at process exit, once the
// modules loaded after it are detached: the system detaches them in the
// reverse of the order in which they started. Loaded before the plug-in, it
// sees what the plug-in's process-exit detach did.
#pragma once

constexpr char kExitReporterFile[] = "exit-reporter.dll";

constexpr char kSetExitReportExport[] = "SetExitReport";
using ExitReportProc = void (*)();
using SetExitReportProc = void (*)(ExitReportProc);
