// The command loop and its prompt.
#include "main/cmdloop.h"
#include "main/state.h"
#include "config/settings.h"
#include "console/console.h"
#include "diskio/diskinfo.h"
#include "diskio/errors.h"
#include "display/display.h"
#include "fileio/filebuf.h"
#include "index/fileindex.h"
#include "index/track.h"
#include "platform/dos.h"

// Runs the program from the keyboard: a round shows a pending error, redraws the sector if that
// was asked for, prompts, and passes the key through the tracking filter to the dispatch table.
// The filter may rewrite the key, so curkey is set only after it. A swallowed key starts a new
// round.
uint16_t curkey;
int nostored = 1;
char namebuf[NAMELEN];

void loopreset()
{
    curkey = 0;
    nostored = 1;
    namebuf[0] = 0;
}

// Keys of the typing area are the character alone; all others keep the scan code.
uint16_t keycode(uint16_t bios)
{
    // The letter n arrives as 0x316E and becomes 0x6E; the up arrow, 0x4800, has no character and
    // stays whole.
    if ((bios & 0xFF) != 0 && bios >= 0x011B && bios <= 0x3920) return bios & 0xFF;
    return bios;
}

uint16_t prompt(uint16_t buflen, int radix)
{
    cprint("\n(");
    putnumz(buflen, radix == 16 ? 4 : 5, radix);
    cputc(')');
    if (buflen == filebufmax) vidcall(0x0900 | ' ', 0x0F, 1, 0);   // next character bright
    if (tracking) cputc('t');
    cputc(settings[ST_FILES].value && nfiles > 1 ? 0x0F : '*');
    dos_flushkeys();
    uint16_t key = keycode(kbdcall(0x0000, 0, 0, 0));
    if (key < 0x20) {
        cputc('^');
        cputc(key + 0x40);
    } else if (key < 0xFF) {
        cputc(key);
    }
    return key;
}

void cmdloop()
{
    for (;;) {
        if (lasterr.code != -1) {
            cputc(' ');
            showerr(settings[ST_DEBUG].value);
        }
        if (redisplay) {
            redisplay = 0;
            showsector();
        }
        uint16_t key = prompt(filebuflen, settings[ST_RADIX].value);
        if (trackkey(&key) < 0) continue;
        curkey = key;
        dispatch(key);
    }
}
