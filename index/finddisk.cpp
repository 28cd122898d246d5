// The drive search: one sector per step into a work buffer behind the carry (the last
// bytes of the sectors before), so that a text across a sector boundary is found.
#include "index/find.h"
#include "index/findcount.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/prompts.h"
#include "diag/alloc.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "main/state.h"
#include "platform/dos.h"
#include <cstring>

// The search ended on words of its own (" not found", the answer to "continue") that
// the erase after it must leave whole (main/findcmds.cpp).
int findkeep;

namespace {

// Every this many sectors one is counted for the compare routines' choice of anchor.
enum { FINDSAMPLE = 64 };

}  // namespace

// A failed read: the error is shown; after "Drive Not Ready" the user may stop. 1 goes on.
static int readfailed(int r, int display)
{
    if (display) cputc('\b');
    showerr(settings[ST_DEBUG].value);
    if (r == DE_NOTREADY && !yesno("continue", YN_BEHIND | YN_ERASE)) {
        // The cursor is back behind "? ": past the answer, so that it stays in view.
        int row, col;
        getcursor(&row, &col);
        setcursor(row, col + 2);
        findkeep = 1;
        return 0;
    }
    if (display) cputc('+');
    return 1;
}

int finddisk(const uint8_t *pat, uint16_t m, findfn cmp)
{
    findkeep = 0;
    uint16_t ss = diskinfo.secsize;
    uint8_t *work = (uint8_t *)alloc(1, (uint16_t)(ss + m));
    if (!work) return -1;
    uint8_t *sec = work + m;
    int display = settings[ST_DISPLAY].value;
    findcounter count;
    countstart(count, settings[ST_RADIX].value);
    // Bytes before sec that belong to the sectors just read in a row (at most m): none
    // at the first step, after a failed read and at sector 0 (the drive's end and its
    // start are no neighbours), so nothing stale is ever compared.
    uint16_t carry = 0;
    uint32_t done = 0, from = sector;
    // Past the end of the medium every sector fails alike, for as many as the boot record
    // claims: the first such failure is shown once and the search goes on at sector 0, as
    // at the drive's end; it ends back where it started, or at the medium's end again.
    uint32_t medium = dos_mediumsectors(diskinfo.drive - 1);
    int wrapped = 0;
    int found = -1;
    findforget();
    for (;;) {
        if (display) countshow(count);
        int r = diskio(MOVE_SECTOR, 1, sec);
        if (r != 0 && sector >= medium) {
            if (wrapped) {
                noerror();          // shown already
                r = -1;
            } else {
                if (!readfailed(r, display)) break;
                countmoved(count);
                wrapped = 1;
                r = diskio(SET_SECTOR, 0, sec);
            }
        }
        if (r < 0) {
            if (display) cputc('\b');
            cprint(" not found");
            findkeep = 1;
            break;
        }
        if (r != 0) {
            if (!readfailed(r, display)) break;
            carry = 0;
            countmoved(count);
        } else {
            if (sector == 0) carry = 0;     // the search wrapped
            if (done % FINDSAMPLE == 0) findlearn(sec, ss);
            int o = cmp(sec - carry, pat, (uint16_t)(carry + ss), m);
            if (o >= carry) {
                found = o - carry;
                break;
            }
            if (o >= 0) {
                // It began `before` bytes ahead of this sector, in an earlier one.
                uint16_t before = (uint16_t)(carry - o);
                uint16_t back = (uint16_t)((before + ss - 1) / ss);
                diskio(MOVE_SECTOR, -back, secbuf);
                found = back * ss - before;
                break;
            }
            uint16_t keep = carry + ss < m ? (uint16_t)(carry + ss) : m;
            memmove(work + m - keep, sec + ss - keep, keep);
            carry = keep;
        }
        countup(count);
        if (++done == diskinfo.nsectors || (wrapped && sector == from)) {
            if (display) cputc('\b');
            cprint(" not found");
            findkeep = 1;
            break;
        }
        if (dos_kbhit()) break;
    }
    freep(work);
    return found;
}
