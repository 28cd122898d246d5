// Keys that show the current sector, the file buffer or the initialisation file.
#include "main/commands.h"
#include "main/state.h"
#include "config/settings.h"
#include "console/console.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "display/display.h"
#include "fileio/filebuf.h"

// Gives the display routines one handler shape: each takes an int it ignores and draws from shared
// state. The sector views show secbuf as it stands, and the radix is read from the settings at
// each call, so a change shows at the next key.
static int radix() { return settings[ST_RADIX].value; }

void redraw(int) { redisplay = 1; }
void restview(int) { showrest(); }
void partialview(int) { dump16(secbuf, 0, diskinfo.secsize, 128, radix()); }
void fullview(int) { dump24(secbuf, diskinfo.secsize, radix()); }
void textview(int) { showtext(secbuf, 0, diskinfo.secsize, 0, radix()); }
void entryview(int) { showdir(secbuf, diskinfo.secsize); }
void bootview(int) { showboot(secbuf); }
void layouthelp(int) { doshelp(); }
void statuscmd(int) { statusline(); }

void statscmd(int)
{
    showstats(curdir, filebufmax);
    cprint("\n");
}

void inicmd(int) { showini(inipath, settings[ST_DISPLAY].value); }
