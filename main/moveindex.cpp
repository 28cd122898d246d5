// Moves through the file index: along the clusters that share the current cluster's
// owner, to free clusters, and to a file by name. All need "files" and a built index;
// the searches run over the cluster numbers in order, not along the FAT chain.
#include "main/commands.h"
#include "main/moveindex.h"
#include "main/moveutil.h"
#include "console/prompts.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/position.h"
#include "main/cmdloop.h"
#include "main/state.h"
#include "index/fileindex.h"

namespace {

int haveindex() { return setval("files") && indexbuilt && clustmap; }

// The map entry of a cluster; the system area (cluster 0) counts as unowned.
int32_t entryof(uint32_t c) { return c >= 2 && c <= diskinfo.maxclust ? clustmap[c] : 0; }

int isowner(int32_t e) { return isownerval(e); }

void gotoclust(uint32_t c) { diskio(SET_SECTOR, (int32_t)clustsector(c), secbuf); }

} // namespace

uint32_t clustsearch(uint32_t from, int dir, int32_t e)
{
    uint32_t lo = 2, hi = diskinfo.maxclust;
    if (hi < lo || !clustmap)
        return 0;
    // At most one pass: a start past maxclust (the sectors after the last whole
    // cluster) is never met again.
    uint32_t c = from;
    for (uint32_t n = hi - lo + 1; n > 0; n--) {
        if (dir > 0)
            c = c >= hi ? lo : c + 1;
        else
            c = c <= lo || c > hi ? hi : c - 1;
        if (c == from)
            return 0;
        if (clustmap[c] == e)
            return c;
    }
    return 0;
}

uint32_t clustedge(int32_t e, int last)
{
    uint32_t found = 0;
    if (!clustmap)
        return 0;
    for (uint32_t c = 2; c <= diskinfo.maxclust; c++) {
        if (clustmap[c] != e)
            continue;
        found = c;
        if (!last)
            break;
    }
    return found;
}

static void fileclust(int dir)
{
    if (!haveindex())
        return;
    uint32_t cur = sectclust(sector);
    int32_t e = entryof(cur);
    if (e == 0)
        return;
    uint32_t c = clustsearch(cur, dir, e);
    if (c == 0)
        return;
    say(dir > 0 ? " next" : " back");
    say(" file's cluster");
    gotoclust(c);
}

// The lowest (home) or highest (end) cluster owned by the current cluster's owner.
static void fileedge(int home)
{
    if (!haveindex())
        return;
    int32_t e = entryof(sectclust(sector));
    if (!isowner(e))
        return;
    say(home ? " home file" : " end file");
    uint32_t found = clustedge(e, !home);
    if (found)
        gotoclust(found);
}

void nextfileclust(int) { fileclust(1); }
void backfileclust(int) { fileclust(-1); }
void homefile(int) { fileedge(1); }
void endfile(int) { fileedge(0); }

static void freeclust(int dir)
{
    if (!haveindex())
        return;
    say(dir > 0 ? " next" : " back");
    say(" free cluster");
    uint32_t cur = sectclust(sector);
    if (cur < 2)
        cur = 2;                // the system area searches as if from cluster 2
    uint32_t c = clustsearch(cur, dir, 0);
    if (c)
        gotoclust(c);
}

void nextfree(int) { freeclust(1); }
void backfree(int) { freeclust(-1); }

void gotofile(int)
{
    if (!haveindex())
        return;
    if (nfiles <= 1) {
        cprint(" no files");
        return;
    }
    say("goto ");
    cprint("file: ");
    if (getinput(namebuf, 63, IN_TEXT) < 1)
        return;
    uint32_t c = findpath(namebuf);
    if (c == 0) {
        cprint(" not found");
        return;
    }
    gotoclust(c);
}
