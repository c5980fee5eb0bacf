// Debian's shared libgcc, which another module in a host's process may have
// loaded: copied beside the test programs with the winpthread it imports.
#pragma once

constexpr char kSharedLibgccFile[] = "libgcc_s_dw2-1.dll";
