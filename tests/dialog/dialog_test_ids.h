// Identifiers shared by the test dialog template and the tests.
#pragma once

#define IDD_TEST 101
// No template carries this identifier.
#define IDD_MISSING 999

#define IDC_NAME 1001
#define IDC_APPLY 1002
// Controls that the test dialog leaves unwrapped, for the tests' own wrappers.
#define IDC_SPARE 1003
#define IDC_NOTE 1004
