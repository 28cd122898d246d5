// The file buffer and the commands that fill, shrink and empty it (the change editor
// edits it through its own command, C).
#include "fileio/filebuf.h"
#include "fileio/transfer.h"
#include "fileio/words.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/prompts.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/position.h"
#include "display/display.h"
#include "diskio/buffers.h"
#include <cstring>

uint8_t *filebuf = nullptr;
uint16_t filebuflen = 0;
uint16_t filebufmax = 0;

void filebufreset()
{
    filebuf = nullptr;
    filebuflen = filebufmax = 0;
}

static const char *const fulltext = " buffer full ";

static int buffull() { return filebuflen >= filebufmax; }

uint16_t bufappend(const uint8_t *bytes, uint16_t count)
{
    uint16_t room = filebuflen < filebufmax ? (uint16_t)(filebufmax - filebuflen) : 0;
    uint16_t take = count < room ? count : room;
    memcpy(filebuf + filebuflen, bytes, take);
    filebuflen = (uint16_t)(filebuflen + take);
    return take;
}

// a: the whole sector, or what fits with " buffer full ".
void appendsector(int)
{
    if (buffull())
        return;
    words(" append sector");
    if ((uint32_t)filebuflen + diskinfo.secsize > filebufmax)
        cprint("%s", fulltext);
    bufappend(secbuf, diskinfo.secsize);
}

// A: the cluster of the current sector from its first sector; the position and the
// sector buffer are those of the start again afterwards.
void appendcluster(int)
{
    if (sector <= diskinfo.dirend || buffull())
        return;
    words(" append cluster");
    diskio(SAVE_POSITION, 0, nullptr);
    if (diskio(MOVE_SECTOR, -(int32_t)clustoffset(sector), secbuf) != 0) {
        diskio(RESTORE_POSITION, 0, nullptr);   // a failed read leaves secbuf as it was
        return;
    }
    for (uint16_t k = 0; k < diskinfo.clustsecs; k++) {
        bufappend(secbuf, diskinfo.secsize);
        if (buffull()) {
            cprint("%s", fulltext);
            break;
        }
        if (k + 1 == diskinfo.clustsecs || diskio(MOVE_SECTOR, 1, secbuf) != 0)
            break;
    }
    diskio(RESTORE_POSITION, 0, nullptr);
    diskio(READ_SECTOR, -1, secbuf);
}

// Ctrl-A: count bytes of the sector buffer from an offset; refused without a word when
// they lie beyond the sector, are none, or do not all fit.
void appendbytes(int)
{
    if (buffull())
        return;
    words(" append bytes");
    static const pairfield fields[2] = {{" from ", 3}, {" number ", 3}};
    uint16_t from = 0, count = 0;
    if (!getpair(fields, &from, &count, PAIR16))
        return;
    if ((uint32_t)from + count > diskinfo.secsize || count == 0 ||
        (uint32_t)filebuflen + count > filebufmax)
        return;
    bufappend(secbuf + from, count);
    if (buffull())
        cprint("%s", fulltext);
}

// F6..F9: the sector through the filters, only when a whole sector's room is left.
void appendfiltered(int key)
{
    if ((uint32_t)filebuflen + diskinfo.secsize > filebufmax)
        return;
    int strip = 0, mask = 0, convert = 0;
    const char *which;
    switch (key) {
    case K_F6: strip = 1; which = "strip"; break;
    case K_F7: convert = 1; which = "convert"; break;
    case K_F8: mask = 1; which = "mask"; break;
    default:
        strip = settings[ST_STRIP].value;
        mask = settings[ST_MASK].value;
        convert = settings[ST_CONVERT].value;
        which = "options";
        break;
    }
    if (settings[ST_DISPLAY].value)
        cprint("append w/%s", which);
    optfilter(strip, mask, convert, secbuf, diskinfo.secsize);
}

// u, U, Ctrl-U: lower the fill level by a sector, a cluster or a number of bytes.
static void unappendby(const char *what, uint16_t by)
{
    if (filebuflen == 0)
        return;
    words(" unappend ");
    words(what);
    filebuflen = filebuflen > by ? (uint16_t)(filebuflen - by) : 0;
}

void unappendsector(int) { unappendby("sector", diskinfo.secsize); }
void unappendcluster(int) { unappendby("cluster", diskinfo.clustbytes); }

void unappendbytes(int)
{
    if (filebuflen == 0)
        return;
    words(" unappend bytes ");
    uint16_t n = 0;
    if (getnum(&n, filebuflen, settings[ST_RADIX].value) == 1)
        filebuflen = (uint16_t)(filebuflen - n);
}

// e, Ctrl-E: the buffer emptied; e asks first when "verify" is on.
void emptybuf(int key)
{
    if (filebuflen == 0)
        return;
    int verify = settings[ST_VERIFY].value;
    if (settings[ST_DISPLAY].value || verify)
        cprint(" empty buffer");
    if (key == 'e' && verify && !yesno("", 0))
        return;
    filebuflen = 0;
    viewpos = 0;
}
