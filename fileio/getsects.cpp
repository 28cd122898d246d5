// Get sectors (g, Ctrl-G): a run of whole sectors into the file buffer, with a counter
// that counts in place and a question after each failed read.
#include "fileio/filebuf.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/prompts.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "display/display.h"
#include "diskio/buffers.h"
#include "platform/dos.h"

// One sector read for the run: 1 to append it, 0 to stop (the user said no).
static int readnext(int display, int *lastok)
{
    *lastok = diskio(MOVE_SECTOR, 1, secbuf) == 0;
    if (*lastok)
        return 1;
    savecursor(1);
    if (!display) cputc(' ');
    showerr(settings[ST_DEBUG].value);
    if (!yesno("continue", 0)) {
        cprint("\b\b\b");
        return 0;
    }
    savecursor(0);
    eraseline();
    return 1;
}

void getsectors(int key)
{
    if (filebuflen >= filebufmax)
        return;
    int display = settings[ST_DISPLAY].value, radix = settings[ST_RADIX].value;
    int move = key == CTRL('G') || settings[ST_GET].value;
    if (display) {
        cprint(" get sectors ");
        if (move) cprint("w/move ");
    }
    uint16_t n = 0;
    if (getnum(&n, 255, radix) != 1)
        return;
    diskio(SAVE_POSITION, 0, nullptr);
    uint32_t first = sector;
    if (n == 0) {
        n = diskinfo.tracksecs;
        uint32_t before = (uint32_t)(tracksec - 1);
        if (before > sector) {          // hidden sectors: the track begins before the drive
            n = (uint16_t)(n - (before - sector));
            before = sector;
        }
        first = sector - before;
    } else if (n == 1) {
        n = (uint16_t)(diskinfo.tracksecs - tracksec + 1);
    }
    // Placed before the run without a read, so the first move lands on its first sector.
    sector = first == 0 ? diskinfo.nsectors - 1 : first - 1;
    if (display) cputc(' ');
    int lastok = 1;
    for (uint16_t i = 1; i <= n; i++) {
        if (dos_kbhit())
            break;
        if (display) {
            int w = putnum(i, radix);
            while (w-- > 0) cputc('\b');
        }
        if (!readnext(display, &lastok))
            break;
        if ((uint32_t)filebuflen + diskinfo.secsize > filebufmax)
            break;
        bufappend(secbuf, diskinfo.secsize);
        if (filebuflen >= filebufmax) {
            cprint(" buffer full ");
            break;
        }
    }
    if (display && lastok)
        eraseline();
    if (move) {
        diskio(MOVE_SECTOR, 1, secbuf);
    } else {
        diskio(RESTORE_POSITION, 0, nullptr);
        diskio(READ_SECTOR, -1, secbuf);
        redisplay = 0;
    }
}
