// Every reset of the program, in start-up order: the last error, the start-up state and
// the settings, the console, the allocator, the drive model and its buffers, the file
// buffer and transfer, the index and tracking, the view, find, the debug lists and the
// command loop; then what only the report run touches, its output and the survey.
#include "main/reset.h"
#include "main/cmdloop.h"
#include "main/findcmds.h"
#include "main/state.h"
#include "config/settings.h"
#include "console/console.h"
#include "diag/alloc.h"
#include "diag/debug.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/errors.h"
#include "display/display.h"
#include "fileio/filebuf.h"
#include "fileio/transfer.h"
#include "index/fileindex.h"
#include "index/track.h"
#include "report/out.h"
#include "report/survey.h"

void programreset()
{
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
    findreset();
    debugreset();
    loopreset();
    outreset();
    surveyreset();
}
