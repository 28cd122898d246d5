// From the entry to the first prompt: state, paths, settings, console, command line,
// the first logging, buffers, sign-on, index, first position, statistics, restore.
#include "main/startup.h"
#include "main/findcmds.h"
#include "main/options.h"
#include "main/state.h"
#include "config/readini.h"
#include "config/savestate.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/prompts.h"
#include "diag/alloc.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "diskio/position.h"
#include "display/display.h"
#include "fileio/filebuf.h"
#include "index/doslookup.h"
#include "index/fileindex.h"
#include "index/track.h"
#include "platform/dos.h"
#include <cstring>

namespace {

enum { BUFBIG = 65024, BUFSMALL = 8192, BUFMIN = 5120, BUFSTEP = 512 };

}  // namespace

int initstate(int argc, char **argv, uint8_t *table, int *drive)
{
    settings[ST_SIGNON].value = 1;
    startdrive = finddrives(table, &ndrives);
    *drive = startdrive;
    const char *prog = dos_progpath();
    setpaths(prog ? prog : argc > 0 ? argv[0] : nullptr);
    readini(inipath);
    setio(settings[ST_IO].value);
    installharderr();
    getoptions(argc, argv, table, drive);
    return startdrive;
}

// "A:\DIR" of the DOS default drive.
static void readcwd(char *dst)
{
    char cwd[64];
    cwd[0] = 0;
    dos_getcwd(0, cwd);
    cwd[sizeof cwd - 1] = 0;
    dst[0] = (char)('A' + dos_getdrive());
    dst[1] = ':';
    dst[2] = '\\';
    size_t n = strlen(cwd);
    if (n > DIRLEN - 4) n = DIRLEN - 4;
    memcpy(dst + 3, cwd, n);
    dst[3 + n] = 0;
}

// Logs the drive until it works; returns the successful LOG_DRIVE result.
static int firstlog(int sdrive)
{
    int d = diskinfo.drive;
    for (;;) {
        int r = diskio(LOG_DRIVE, d, nullptr);
        if (r < 0) return r;
        showerr(settings[ST_DEBUG].value);
        if (d == sdrive) dos_exit(EXIT_NOLOG);
        cprint(" %c: Use current? (or Retry) ", 'A' + d - 1);
        int k = cgetkey();
        if (k == 'y' || k == 'Y') d = sdrive;
        else if (k != 'r' && k != 'R') dos_exit(EXIT_OK);
        cprint("\n");
    }
}

// The buffers are retried smaller or left out when memory is short; such failures are
// no error of the run as long as the buffers that must exist were had.
void allocbuffers()
{
    errrecord before = lasterr;
    // The file buffer takes what memory allows, but never so much that the sector
    // buffer cannot be had: then a smaller file buffer is tried.
    uint32_t size = smallbuf ? BUFSMALL : BUFBIG;
    filebuf = secbuf = nullptr;
    for (; size >= BUFMIN; size -= BUFSTEP) {
        filebuf = (uint8_t *)alloc(1, (uint16_t)size);
        if (!filebuf) continue;
        secbuf = (uint8_t *)alloc(1, diskinfo.secsize);
        if (secbuf) break;
        freep(filebuf);
        filebuf = nullptr;
    }
    if (!filebuf || !secbuf) fatalerr(EXIT_NOMEM);
    filebufmax = (uint16_t)size;
    filebuflen = 0;

    undobuf = (uint8_t *)alloc(1, diskinfo.secsize);
    storebuf = undobuf ? (uint8_t *)alloc(1, diskinfo.secsize) : nullptr;
    if (!undobuf || !storebuf) {
        if (undobuf) freep(undobuf);
        if (storebuf) freep(storebuf);
        undobuf = storebuf = nullptr;
    }
    lasterr = before;
}

static void gosector(uint32_t s)
{
    diskio(SET_SECTOR, (int32_t)s, secbuf);
}

void startposition(int sdrive)
{
    int files = settings[ST_FILES].value;
    if (restoreatstart) {
        diskio(READ_SECTOR, -1, secbuf);
        return;
    }
    if (homesector != -1) {
        int32_t s = homesector;
        diskio(SET_SECTOR, s, secbuf);
        if (s >= 0 && (uint32_t)s < diskinfo.nsectors) return;
        // A /s sector the drive does not have: its bounds message stays pending, and the
        // start is the one without /s, so the first view shows a sector that was read.
        homesector = -1;
    }
    if (startfile[0]) {
        uint32_t c = filecluster(startfile);
        // an empty file has no cluster; a damaged entry's one may lie off the data area
        if (c < 2 || c > diskinfo.maxclust) {
            gosector(diskinfo.rootsec);
            return;
        }
        gosector(clustsector(c));
        if (files && indexbuilt && clustmap) {
            int r = trackfile(startfile, clustmap[c]);
            if (r != 1) cprint("file track error: %d", r);
        }
    } else if (files && !settings[ST_HOME].value) {
        char path[DIRLEN];
        memcpy(path, curdir + 2, sizeof path - 2);
        path[sizeof path - 3] = 0;
        uint32_t c = findpath(path);
        gosector(c ? clustsector(c) : diskinfo.rootsec);
    } else if (diskinfo.drive == sdrive) {
        uint32_t s = cwdsector();
        homesector = (int32_t)s;
        curdircluster = sectclust(s);
        gosector(s);
    } else {
        gosector(diskinfo.rootsec);
    }
}

static void restoreatstartup()
{
    if (!restoreatstart) return;
    int verify = settings[ST_VERIFY].value;
    if (settings[ST_DISPLAY].value && !verify) cprint("restoring...");
    if (verify && !yesno(" restore", 0)) {
        restoreatstart = 0;
        return;
    }
    restorestate();
}

void startup(char *sdir, int sdrive)
{
    readcwd(curdir);
    memcpy(sdir, curdir, DIRLEN);
    int logresult = firstlog(sdrive);
    allocbuffers();
    if (startfind) {
        findatstart();
    } else {
        int signon_ = settings[ST_SIGNON].value;
        if (signon_) signon();
        if (settings[ST_FILES].value) {
            indexdrive();
        } else if (signon_) {
            more();
            cprint("\n");
        }
        if (!settings[ST_FILES].value) getvolume(diskinfo.volume);
        startposition(sdrive);
        if (!(settings[ST_FILES].value && !settings[ST_HOME].value && settings[ST_TRANSLATE].value))
            showstats(curdir, filebufmax);
        cprint("\n\n\t'/' for help");
    }
    if (lasterr.code != -1) {
        cprint("\n");
        showerr(settings[ST_DEBUG].value);
    }
    logreport(logresult);
    restoreatstartup();
}
