// The saved-state commands and the restore they share with the start-up: the restored
// drive is logged, the restored sector read, and a state that does not fit the drive
// it names (written on another layout of it) is not taken at all.
#include "config/savestate.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/prompts.h"
#include "diskio/diskinfo.h"
#include "diskio/buffers.h"
#include "diskio/diskio.h"
#include "diskio/position.h"
#include "main/state.h"
#include "platform/rtl.h"
#include <cstring>

namespace {

enum { KEY_CTRLY = 0x19 };

// What a restore may have to put back.
struct kept {
    int drive;
    uint32_t sector;
    uint32_t tags[NTAGS];
    char findtext[FINDTEXTLEN], findshown[FINDTEXTLEN];
    uint16_t findlen;
};

void keep(kept *k)
{
    k->drive = diskinfo.drive;
    k->sector = sector;
    memcpy(k->tags, tags, sizeof tags);
    memcpy(k->findtext, findtext, sizeof findtext);
    memcpy(k->findshown, findshown, sizeof findshown);
    k->findlen = findlen;
}

// Everything back as it was; the position only in the variables (nothing is read).
void putback(const kept *k)
{
    diskinfo.drive = k->drive;
    sector = k->sector;
    physpos(sector);
    memcpy(tags, k->tags, sizeof tags);
    memcpy(findtext, k->findtext, sizeof findtext);
    memcpy(findshown, k->findshown, sizeof findshown);
    findlen = k->findlen;
}

// The restored sector and every set tag lie on the logged drive.
int fits(uint32_t sec)
{
    if (sec >= diskinfo.nsectors) return 0;
    for (uint32_t t : tags)
        if (t >= diskinfo.nsectors) return 0;
    return 1;
}

void misfit(int drive)
{
    rt_fprintf(rt_stderr, "%s: sector or tags beyond the end of drive %c:\n", savepath,
               'A' + drive - 1);
}

}  // namespace

void restorestate()
{
    int home = settings[ST_HOME].value;
    kept was;
    keep(&was);
    settings[ST_HOME].value = 0;     // logging below must not move to the home position
    if (!loadstate(savepath, 0)) {
        settings[ST_HOME].value = (int16_t)home;
        return;
    }
    int drive = diskinfo.drive;
    uint32_t sec = sector;
    if (drive != was.drive) {
        diskinfo.drive = was.drive;  // still the layout of the drive logged before
        int bad = ioerror;
        if (!relog(drive)) {
            // The drive cannot be logged: nothing of its state can be checked or used.
            putback(&was);
            ioerror = bad;           // a logging error is no failed read of the sector
        } else if (!fits(sec)) {
            misfit(drive);
            putback(&was);
            relog(was.drive);        // back where the user was
        }
    } else if (!fits(sec)) {
        misfit(drive);
        putback(&was);
    } else if (sec != was.sector) {
        sector = was.sector;
        diskio(SET_SECTOR, (int32_t)sec, secbuf);
    } else if (settings[ST_DISPLAY].value) {
        cprint("\n");
    }
    redisplay = 1;
    settings[ST_HOME].value = (int16_t)home;
}

void showstatecmd(int)
{
    loadstate(savepath, 1);
}

void savecmd(int)
{
    int display = settings[ST_DISPLAY].value, verify = settings[ST_VERIFY].value;
    if (display && !verify) cprint(" saving");
    if (verify && !yesno(" save", 0)) return;
    savestate(savepath);
}

void restorecmd(int)
{
    int display = settings[ST_DISPLAY].value, verify = settings[ST_VERIFY].value;
    if (display && !verify) cprint(" restoring");
    if (verify && !yesno(" restore", 0)) return;
    restorestate();
}
