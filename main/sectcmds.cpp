// Commands on the sector buffer: change, directory-entry edit, kill changes, store,
// retrieve, write, read again, and the filter toggle.
#include "main/commands.h"
#include "main/sectcmds.h"
#include "main/moveutil.h"
#include "main/cmdloop.h"
#include "console/prompts.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "edit/change.h"
#include "edit/direntedit.h"
#include "main/state.h"
#include <cstring>

void changesector(int)
{
    say(" change sector buffer from ");
    if (changeedit(secbuf, diskinfo.secsize, setval("radix")))
        redisplay = 1;
}

void editdirent(int)
{
    if (direntedit(secbuf, diskinfo.secsize))
        redisplay = 1;
}

void killchanges(int)
{
    if (!undobuf)
        return;
    say(" kill changes");
    if (setval("verify") && !yesno("", 0))
        return;
    memcpy(secbuf, undobuf, diskinfo.secsize);
    redisplay = 1;
}

void storesector(int)
{
    if (!storebuf)
        return;
    sayasking(" store sector");
    if (setval("verify") && !yesno("", 0))
        return;
    memcpy(storebuf, secbuf, diskinfo.secsize);
    nostored = 0;
}

void retrievesector(int)
{
    if (!storebuf)
        return;
    if (nostored) {
        cprint(" no sector stored");
        return;
    }
    sayasking(" retrieve sector");
    if (setval("verify") && !yesno("", 0))
        return;
    memcpy(secbuf, storebuf, diskinfo.secsize);
    redisplay = 1;
}

// Writing needs the grant of VORBIX.INI, the "write" switch and, in the boot sector,
// the reserved sectors and the FATs, a yes to the warning.
void writesector(int)
{
    if (!writeok || !setval("write")) {
        cprint(" write not enabled");
        return;
    }
    sayasking(" write sector");
    if (sector < diskinfo.rootsec) {
        cprint("\a Warning! This is %s sector, ", sector == 0 ? "the BOOT" : "a FAT");
        if (!yesno("write anyway", 0))
            return;
    } else if (setval("verify") && !yesno("", 0)) {
        return;
    }
    diskio(WRITE_SECTOR, -1, secbuf);
}

void rereadsector(int)
{
    diskio(READ_SECTOR, -1, secbuf);
    redisplay = 1;
}

void filtertoggle(int)
{
    int on = setval("filter") == 0;
    setvalue("filter", on);
    cprint("filter:%s", on ? "ON" : "OFF");
}
