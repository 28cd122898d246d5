// One reset of everything, so that no test starts from what an earlier one left.
#include "support/reset.h"
#include "main/cmdloop.h"
#include "main/state.h"
#include "config/settings.h"
#include "console/console.h"
#include "diag/alloc.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/errors.h"
#include "display/display.h"
#include "fileio/filebuf.h"
#include "fileio/transfer.h"
#include "index/fileindex.h"
#include "index/track.h"
#include "platform/machine.h"

void vxreset()
{
    bios_reset();
    dos_reset();
    noerror();
    statereset();
    settingsreset();
    consolereset();
    allocreset();
    diskreset();
    buffersreset();
    filebufreset();
    xferreset();
    indexreset();
    trackreset();
    displayreset();
    loopreset();
}
