// A plug-in that starts and ends well, crashes when it is handed a message to
// send and calls abort() when it is asked for its information: what the
// stand-in host says of a crash and of an abort in a plug-in's call.
#include <cstdlib>

#include "frame/exports.h"
#include "tests/common/null_write.h"

int WINAPI BKC_OnStart()
{
    return 0;
}

int WINAPI BKC_OnExit()
{
    return 0;
}

int WINAPI BKC_OnSend(char*)
{
    WriteThroughNull();
    return 0;
}

int WINAPI BKC_OnPlugInInfo(PlugInInfoRecord*)
{
    std::abort();
}
