// Steps by sector, cluster, track and head; moves by n sectors; absolute places; go back.
#include "main/commands.h"
#include "main/moveutil.h"
#include "console/prompts.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/position.h"
#include "main/state.h"

// Each command here works out a target and hands it to diskio with secbuf, as a signed distance
// through moveby or as an absolute sector through goto_. Track and head steps wrap round at the
// ends of the drive, while the single-sector steps pass on plus or minus one without checking
// limits.
static void moveby(int32_t n) { diskio(MOVE_SECTOR, n, secbuf); }
static void goto_(uint32_t s) { diskio(SET_SECTOR, (int32_t)s, secbuf); }

// ---- steps -----------------------------------------------------------------------------
void nextsector(int)
{
    say(" next sector");
    moveby(1);
}

void backsector(int)
{
    say(" back sector");
    moveby(-1);
}

void nextcluster(int)
{
    say(" next cluster");
    goto_(nextclust(1));
}

void backcluster(int)
{
    say(" back cluster");
    goto_(nextclust(-1));
}

void nexttrack(int)
{
    say(" next track");
    // maxtrack is the highest track number, not a count: with 39, track 38 steps to 39 and track
    // 39 wraps to 0. Sector and head stay as they are.
    uint16_t t = track >= diskinfo.maxtrack ? 0 : (uint16_t)(track + 1);
    goto_(chssector(t, tracksec, head));
}

void backtrack(int)
{
    say(" back track");
    uint16_t t = track == 0 ? diskinfo.maxtrack : (uint16_t)(track - 1);
    goto_(chssector(t, tracksec, head));
}

void nexthead(int)
{
    if (diskinfo.nheads <= 1)
        return;
    say(" next head");
    // nheads is a count, so with 2 heads, head 1 gives 2 and wraps to 0.
    uint16_t h = head + 1u >= diskinfo.nheads ? 0 : (uint16_t)(head + 1);
    goto_(chssector(track, tracksec, h));
}

// ---- by a number of sectors ------------------------------------------------------------
void movesectors(int key)
{
    int back = key == '-';
    say(back ? " move back " : " move ahead ");
    uint32_t n = 0;
    if (getlong(&n, diskinfo.nsectors, setval("radix")) != 1 || n == 0)
        return;
    moveby(back ? -(int32_t)n : (int32_t)n);
}

// ---- absolute places -------------------------------------------------------------------
void setsector(int)
{
    say(" sector ");
    uint32_t s = 0;
    // The sector count itself passes the entry; SET_SECTOR refuses it as out of bounds.
    if (getlong(&s, diskinfo.nsectors, setval("radix")) != 1)
        return;
    goto_(s);
}

void setcluster(int)
{
    say(" cluster ");
    uint32_t c = 0;
    if (diskinfo.fatbits == 32) {
        // FAT32's cluster numbers need the long entry.
        if (getlong(&c, diskinfo.maxclust, setval("radix")) != 1 || c < 2)
            return;
    } else {
        uint16_t w = 0;
        if (getnum(&w, (uint16_t)diskinfo.maxclust, setval("radix")) != 1 || w < 2)
            return;
        c = w;
    }
    goto_(clustsector(c));
}

void rootdir(int)
{
    say(" root");
    goto_(diskinfo.rootsec);
}

void homeposition(int)
{
    say(" home");
    // -1 means no home is set; 0 is a real home, the boot sector.
    goto_(homesector == -1 ? diskinfo.rootsec : (uint32_t)homesector);
}

void endsector(int)
{
    say(" end");
    // Sectors count from 0: a drive of 720 ends at 719.
    goto_(diskinfo.nsectors - 1);
}

void goback(int)
{
    if (prevsector == sector)
        return;
    say(" go back");
    goto_(prevsector);
}
