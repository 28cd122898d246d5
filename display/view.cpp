// The standard view of the current sector and the rest of a partial view.
#include "display/display.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/prompts.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/position.h"
#include "index/fileindex.h"
#include "index/rootchain.h"
#include "main/state.h"

int rangedelay = 200;
uint16_t viewpos = 0;

void displayreset()
{
    rangedelay = 200;
    viewpos = 0;
}

// A sector shown as entries when "translate" is on: a directory's cluster by the file
// index, the root directory, or the first cluster of the DOS current directory.
static int isdirsector(uint32_t s)
{
    uint32_t c = sectclust(s);
    if (setval("files")) {
        uint32_t e = clustowner(c);
        if (e && filetab[e].isdir) return 1;
    }
    if (s >= diskinfo.rootsec && s <= diskinfo.dirend) return 1;
    uint32_t at = 0, count = 0;
    if (diskinfo.fatbits == 32 && rootplace(c, &at, &count)) return 1;   // FAT32's root chain
    return curdircluster != 0 && c == curdircluster;
}

void showsector()
{
    int partial = setval("partial"), ascii = setval("ascii");
    int radix = setval("radix");
    if (partial) cprint("\n");
    statusline();
    if (setval("translate") && isdirsector(sector)) {
        showdir(secbuf, diskinfo.secsize);
        return;
    }
    if (ascii)
        showtext(secbuf, 0, diskinfo.secsize, 0, radix);
    else if (lines50)
        dump16(secbuf, 0, diskinfo.secsize, diskinfo.secsize, radix);
    else if (partial)
        dump16(secbuf, 0, diskinfo.secsize, 128, radix);
    else
        dump24(secbuf, diskinfo.secsize, radix);
    if (partial || ascii) cprint("\n");
}

void showrest()
{
    if (setval("ascii") || lines50 || !setval("partial")) {
        redisplay = 1;
        return;
    }
    uint16_t size = diskinfo.secsize;
    uint16_t start = size == 128 ? 0 : 128;
    uint16_t end = size == 512 ? 384 : size;
    dump16(secbuf, start, size, end, setval("radix"));
}
