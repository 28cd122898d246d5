// The ten tags: set ('t'), clear all ('t' '0'), go to ('0'..'9'), list ('T').
#include "main/commands.h"
#include "main/moveutil.h"
#include "console/prompts.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "diskio/position.h"
#include "display/display.h"
#include "main/state.h"

void tagsector(int)
{
    say(" number of this tag? ");
    int k = onekey();
    if (k < '0' || k > '9')
        return;
    cputc(k);
    if (k != '0') {
        tags[k - '0'] = sector;
        return;
    }
    if (yesno(" clear all", 0))
        for (auto &t : tags)
            t = 0;
}

// A jump to a tag reads the sector in place: prevsector stays, so go-back still returns
// to where the last move came from.
void gototag(int key)
{
    if (key < '0' || key > '9')
        return;
    uint32_t t = tags[key - '0'];
    if (t == 0)
        return;
    if (setval("display") || setval("verify")) {
        cprint(" goto sector ");
        putlnum(t, setval("radix"));
    }
    if (setval("verify") && !yesno("", 0))
        return;
    if (t == sector)
        return;
    // A tag set on a larger drive can lie past the end of this one.
    if (t >= diskinfo.nsectors) {
        diskrefuse(DE_BOUNDS);
        return;
    }
    sector = t;
    physpos(sector);
    diskio(READ_SECTOR, -1, secbuf);
    redisplay = 1;
}

void listtags(int)
{
    int any = 0;
    for (int i = 1; i < NTAGS; i++)
        any |= tags[i] != 0;
    if (!any) {
        say(" no tagged sectors");
        return;
    }
    say(" tagged sector list");
    for (int i = 1; i < NTAGS; i++) {
        if (!tags[i])
            continue;
        cprint(" %d:", i);
        putlnum(tags[i], setval("radix"));
    }
}
