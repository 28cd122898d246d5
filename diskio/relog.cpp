// Logging another drive while the program runs.
#include "diskio/diskio.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/errors.h"
#include "diskio/position.h"
#include "console/console.h"
#include "config/settings.h"
#include "diag/alloc.h"
#include "main/state.h"
#include "index/fileindex.h"
#include "index/doslookup.h"
#include "platform/dos.h"
#include <cstring>

// A sector buffer of the new size; the old contents are lost.
static uint8_t *resize(uint8_t *old, uint16_t size)
{
    return (uint8_t *)renew(old, size);
}

// Must run after a successful log, since logdrive has by then made the new drive current and both
// DOS calls here ask about the current drive. When the directory cannot be read, curdir keeps its
// old text.
void readcurdir()
{
    char cwd[64] = {0};
    if (dos_getcwd(0, cwd) != 0)
        return;
    cwd[sizeof cwd - 1] = 0;
    curdir[0] = (char)('A' + dos_getdrive());
    curdir[1] = ':';
    curdir[2] = '\\';
    size_t n = strlen(cwd);
    // Four places are reserved: drive letter, colon, backslash and the closing NUL.
    if (n > DIRLEN - 4)
        n = DIRLEN - 4;
    memcpy(curdir + 3, cwd, n);
    curdir[3 + n] = 0;
}

int relog(int d)
{
    diskio(SAVE_POSITION, 0, nullptr);
    uint16_t oldsize = diskinfo.secsize;
    int r = diskio(LOG_DRIVE, d, nullptr);
    // logdrive fills diskinfo only on success, so after a refusal the old drive's layout still
    // holds and only the position is put back.
    if (r > 0) {
        diskio(RESTORE_POSITION, 0, nullptr);
        redisplay = 0;
        return 0;
    }
    logreport(r);

    // diskinfo already has the new size, so the buffers must match it before the sector reads
    // below.
    if (diskinfo.secsize != oldsize) {
        secbuf = resize(secbuf, diskinfo.secsize);
        if (!secbuf) {
            cprint("%s", "\nReallocation Failure.\n");
            cprint("%s", "Sorry, but I am too confused to continue...\n");
            dos_exit(EXIT_REALLOC);
        }
        if (undobuf)
            undobuf = resize(undobuf, diskinfo.secsize);
        if (storebuf)
            storebuf = resize(storebuf, diskinfo.secsize);
    }

    readcurdir();
    nfiles = 1;
    ndirs = 1;
    if (indexbuilt)
        freeindex();
    if (setval("files"))
        indexdrive();
    else
        getvolume(diskinfo.volume);
    homesector = -1;

    if (setval("home"))
        diskio(SET_SECTOR, diskinfo.rootsec, secbuf);
    else if (sector >= diskinfo.nsectors)
        diskio(SET_SECTOR, (int32_t)(diskinfo.nsectors - 1), secbuf);
    else {
        // Same sector number, new geometry: its track, head and sector change.
        physpos(sector);
        diskio(READ_SECTOR, -1, secbuf);
    }
    return 1;
}
