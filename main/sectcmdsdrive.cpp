// Drive commands: log a disk ('l'), log the current drive again (^L), and the shell.
#include "main/commands.h"
#include "main/sectcmds.h"
#include "main/moveutil.h"
#include "console/prompts.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "display/display.h"
#include "fileio/filebuf.h"
#include "index/fat.h"
#include "main/state.h"
#include "platform/dos.h"
#include <cstring>

void logsteps(int drv)
{
    if (relog(drv)) {
        diskinfo.drive = drv;
        if (diskinfo.freeclust == 0)
            diskinfo.freeclust = freeclusters();
        showstats(curdir, filebufmax);
    }
    if (lasterr.code != -1 && redisplay == 1)
        cprint("\n\n");
}

void logdisk(int)
{
    say(" disk ");
    int k = onekey();
    if (k >= 'a' && k <= 'z')
        k -= 'a' - 'A';
    if (k < 'A' || k > 'Z')
        return;
    int d = k - 64;
    if (!drivetable[d])
        return;
    cprint("%c:", k);
    if (setval("verify") && !yesno("log disk", YN_BEHIND))
        return;
    logsteps(d);
}

void relogdrive(int)
{
    logsteps(diskinfo.drive);
}

// The command processor runs as a child; the terminal is handed over and taken back.
void shellcmd(int)
{
    cprint(" ");
    if (!comspec[0])
        return;
    const char *args[] = {comspec, nullptr};
    if (dos_exec(comspec, args) != 0)
        return;
    redisplay = 1;
}
