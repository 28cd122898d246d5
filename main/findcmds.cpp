// Find: the prompt for the text, the file-buffer search, the commands and the start-up
// find. The drive search and the compare routines are the index's.
#include "main/findcmds.h"
#include "main/startup.h"
#include "main/state.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/prompts.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "display/display.h"
#include "fileio/filebuf.h"
#include "index/fileindex.h"
#include "platform/dos.h"
#include <cstring>

extern int findkeep;          // index/finddisk.cpp

void findreset()
{
    findshown[0] = 0;
    findlen = 0;
    findkeep = 0;
}

int findbuffer(const uint8_t *buf, uint16_t len, const uint8_t *pat, uint16_t patlen, findfn cmp)
{
    int count = -1, radix = settings[ST_RADIX].value;
    uint32_t q = 0;
    while (q < len) {
        int o = cmp(buf + q, pat, (uint16_t)(len - q), patlen);
        if (o < 0) break;
        cputc(' ');
        putnum((uint16_t)(q + o), radix);
        cputc(' ');
        count++;
        if (dos_kbhit()) return -2;
        q += (uint32_t)o + patlen;
    }
    return count;
}

// Takes a new text into findtext (converted) and findshown (as typed).
static void prepare(const char *text)
{
    size_t n = strlen(text);
    if (n > FINDMAX) n = FINDMAX;
    memcpy(findshown, text, n);
    findshown[n] = 0;
    memcpy(findtext, findshown, n + 1);
    findlen = unescape(findtext);
}

void findtaken()
{
    char text[FINDMAX + 1];
    memcpy(text, findtext, FINDMAX);
    text[FINDMAX] = 0;
    prepare(text);
}

int findstring(int where, int ask, int nocase)
{
    if (ask) {
        char entry[FINDMAX + 1];
        int n = getinput(entry, FINDMAX, IN_FIND);
        if (n == IN_CANCEL) return -2;
        if (n > 0) {
            prepare(entry);
        } else {
            if (!findlen) return -2;
            cprint("%s", findshown);
        }
    } else {
        findtaken();
        if (!findlen) return -2;
    }
    cputc(' ');
    findfn cmp = nocase ? memfindi : memfind;
    const uint8_t *pat = (const uint8_t *)findtext;
    if (!where) {
        if (filebuflen < findlen) return -1;
        return findbuffer(filebuf, filebuflen, pat, findlen, cmp);
    }
    int display = settings[ST_DISPLAY].value;
    if (display) cputc('+');
    int r = finddisk(pat, findlen, cmp);
    // The mark and the counter go; words the search ended on stay whole.
    if (display) {
        if (!findkeep) cputc('\b');
        eraseline();
    }
    return r;
}

static void finddrive(int nocase)
{
    if (settings[ST_DISPLAY].value) cprint(" find ");
    int r = findstring(1, 1, nocase);
    if (r >= 0) {
        cprint("\nfound at ");
        putnum((uint16_t)r, settings[ST_RADIX].value);
    }
    if (r != -2) diskio(READ_SECTOR, -1, secbuf);
}

static void findbuf(int nocase)
{
    if (!filebuflen) return;
    if (settings[ST_DISPLAY].value) cprint(" find ");
    if (findstring(0, 1, nocase) == -1) cprint(" not found");
}

// f, and '\\' ignoring case
void finddiskcmd(int key)
{
    finddrive(key == '\\');
}

// F, and Ctrl-F ignoring case
void findbufcmd(int key)
{
    findbuf(key != 'F');
}

void findatstart()
{
    diskio(SET_SECTOR, (int32_t)diskinfo.rootsec, secbuf);
    if (settings[ST_DISPLAY].value) signonhead();
    int files = settings[ST_FILES].value;
    int built = files && startfind == 1 ? indexdrive() : 1;
    if (lasterr.code != -1) {
        cprint("\n");
        showerr(settings[ST_DEBUG].value);
        cprint("\n");
    }
    if (built || !settings[ST_VERIFY].value || yesno(" find", YN_BEHIND)) {
        cprint("\nfind %s", findtext);
        int r = findstring(1, 0, 0);
        if (r >= 0) {
            cprint("found at ");
            putnum((uint16_t)r, settings[ST_RADIX].value);
        }
        diskio(READ_SECTOR, -1, secbuf);
    }
    if (files && startfind == 2) indexdrive();
}
