// The file index: its tables, the build with its progress text, and their release.
#include "index/fileindex.h"
#include "index/fat.h"
#include "index/track.h"
#include "config/settings.h"
#include "console/console.h"
#include "diag/alloc.h"
#include "diskio/diskinfo.h"
#include "diskio/errors.h"
#include "platform/dos.h"
#include <cstring>

filerec *filetab = nullptr;
int32_t *clustmap = nullptr;
uint32_t nfiles = 1;
uint32_t ndirs = 1;
uint32_t filecap = 0;
int indexbuilt = 0;


static void freetables()
{
    if (filetab)
        hugefree(filetab);
    if (clustmap)
        hugefree(clustmap);
    filetab = nullptr;
    clustmap = nullptr;
}

namespace {

// Record numbers stay below the marks they share the map with.
uint32_t maxrecords() { return diskinfo.fatbits == 32 ? 0x0FFFFFF0u : 0xFFF0u; }

}  // namespace

// The table is sized from the FAT's end marks, one for each file of a sound disk; on a
// damaged one (a cross-link, a directory loop) the files outnumber them, and the table
// then doubles. 0 with the error pending when it cannot.
int growfiles()
{
    uint32_t cap = 2u * filecap < maxrecords() ? 2u * filecap : maxrecords();
    if (cap <= filecap) {
        seterr(nullptr, "files", ERR_MANYFILES, "getdir");
        errdetail(" (%d)", (int)filecap);
        return 0;
    }
    filerec *t = (filerec *)hugealloc(cap, sizeof(filerec));
    if (!t) {
        seterr(nullptr, "files", ERR_NOMEM, "getdir");
        errdetail("files:%lu", (unsigned long)cap * sizeof(filerec));
        return 0;
    }
    memcpy(t, filetab, (size_t)filecap * sizeof(filerec));
    hugefree(filetab);
    filetab = t;
    filecap = cap;
    return 1;
}

int initfiles()
{
    int major = 0, minor = 0;
    dos_version(&major, &minor);
    if (major < 3)
        return 0;
    uint32_t m = diskinfo.maxclust;
    clustmap = (int32_t *)hugealloc(m + 1, 4);
    if (!clustmap) {
        seterr(nullptr, "files", ERR_NOMEM, "initfiles");
        errdetail("clusters:%lu", 2ul * m + 1);
        return 0;
    }
    // A FAT has 12-bit entries below 4085 clusters (the highest cluster below 4086) and
    // 16-bit ones from there on, as the file services and every FAT tool read it; FAT32
    // is what the drive was logged as.
    int h = diskinfo.fatbits == 32 ? getfat32(diskinfo.fatsecs, m)
            : m <= 0xFF5 ? getfat12((uint16_t)diskinfo.fatsecs, (uint16_t)m)
                         : getfat16((uint16_t)diskinfo.fatsecs, (uint16_t)m);
    if (h < 0) {
        freetables();
        return 0;
    }
    filecap = (uint32_t)h + 2;
    filetab = (filerec *)hugealloc((uint32_t)h + 2, sizeof(filerec));
    if (!filetab) {
        seterr(nullptr, "files", ERR_NOMEM, "initfiles");
        errdetail("files:%lu", ((unsigned long)h + 10) * 16 + 2ul * m + 1);
        freetables();
        return 0;
    }
    ndirs = 1;
    nfiles = 1;
    filetab[0].name[0] = '\\';
    filetab[0].name[1] = 0;
    filetab[0].isdir = 1;
    filetab[0].parent = 0;
    int ok = walkreset();
    if (ok)
        ok = diskinfo.fatbits == 32 ? getrootchain() : getdir(diskinfo.rootsec, 0, diskinfo.rootsecs);
    if (ok)
        droplost();
    walkdone();
    if (!ok) {
        cprint(" ");
        freetables();
        nfiles = 1;
        ndirs = 1;
        return 0;
    }
    if (setval("display")) {
        cprint("\r");
        eraseline();
    } else {
        cprint(" ");
    }
    return 1;
}

int indexdrive()
{
    int display = setval("display");
    if (display)
        printkeep(" indexing...");
    int r = initfiles();
    indexbuilt = r;
    setvalue("files", r);
    if (display)
        eraseline();
    return r;
}

// A tracked file belongs to the index it was found in: its cluster list means nothing
// once the index is gone, so tracking ends with it.
void freeindex()
{
    if (tracking)
        trackfile(nullptr, 0);
    freetables();
    indexbuilt = 0;
    nfiles = 1;
    ndirs = 1;
}

void indexreset()
{
    filetab = nullptr;
    clustmap = nullptr;
    nfiles = 1;
    ndirs = 1;
    filecap = 0;
    indexbuilt = 0;
}

uint32_t clustowner(uint32_t c)
{
    if (!indexbuilt || !clustmap || !filetab || c < 2 || c > diskinfo.maxclust)
        return 0;
    int32_t e = clustmap[c];
    return isownerval(e) ? mapword(e) : 0;
}
