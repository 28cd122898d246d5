// The two dump layouts and the text view of a buffer.
#include "display/display.h"
#include "display/glyphs.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/prompts.h"
#include "diskio/diskinfo.h"
#include "index/track.h"

// The address of a dump16 line: the tracked file's offset while tracking, else the
// offset in the buffer, as wide as the buffer's length needs.
static void lineaddr(uint16_t pos, uint16_t len, int radix)
{
    if (tracking) {
        uint32_t at = trackoffset() + pos;
        if (radix == 10) cprint("\n%08ld: ", (long)at);
        else cprint("\n%06lx: ", (unsigned long)at);
        return;
    }
    int w = ndigits(len, radix);
    if (radix == 10) cprint("\n%0*d: ", w, (int)pos);
    else cprint("\n%0*x: ", w, (unsigned)pos);
}

uint16_t dump16(const uint8_t *buf, uint16_t start, uint16_t len, uint16_t end, int radix)
{
    if (start >= len) start = 0;
    if (end > len) end = len;
    uint16_t pos = start;
    for (unsigned shown = 0; shown < end; shown += 16) {
        lineaddr(pos, len, radix);
        uint16_t first = pos;
        unsigned n = 0;
        int wrapped = 0;
        while (n < 16) {
            cprint("%02x ", buf[pos]);
            n++;
            if (++pos >= len) { pos = 0; wrapped = 1; break; }
        }
        glyphcolumn(buf + first, n, 0);
        if (wrapped && shown + 16 < end) cprint("\n");
    }
    return pos;
}

void dump24(const uint8_t *buf, uint16_t len, int radix)
{
    int w = ndigits(len, radix);
    // A line holds 80 columns with a three-digit address; a wider one (sectors of 1024
    // bytes and more) gives up the blank after the colon so the line still fits.
    const char *fmt = radix == 10 ? (w > 3 ? "%0*d:" : "%0*d: ") : (w > 3 ? "%0*x:" : "%0*x: ");
    cprint("\n");
    for (unsigned pos = 0; pos < len; pos += 24) {
        cprint(fmt, w, pos);
        unsigned n = len - pos < 24 ? len - pos : 24;
        for (unsigned i = 0; i < n; i++) {
            cprint("%02x", buf[pos + i]);
            if ((i + 1) % 8 == 0 || i + 1 == n) cputc(' ');
        }
        glyphcolumn(buf + pos, n, n == 24);
    }
}

uint16_t showtext(const uint8_t *buf, uint16_t start, uint16_t len, int paged, int radix)
{
    cprint("\n");
    unsigned col = 0, lines = 0, limit;
    if (paged == 1) {
        limit = 21;
        if (tracking) {
            uint32_t at = trackoffset() + start;
            if (radix == 10) cprint("%ld:\n", (long)at);
            else cprint("%lx:\n", (unsigned long)at);
        } else if (radix == 10) {
            cprint("%u:\n", (unsigned)start);
        } else {
            cprint("%x:\n", (unsigned)start);
        }
    } else {
        limit = diskinfo.secsize;
        cprint("\n");
    }
    int strip = setval("strip"), mask = setval("mask"), convert = setval("convert");
    uint16_t off = start;
    while (lines < limit) {
        if (off >= len) { off = 0; break; }
        uint8_t b = buf[off++];
        if (col > 75) { lines++; col = 0; }
        int printable = b >= 0x20 && b <= 0x7E;
        int space = (b >= 0x09 && b <= 0x0D) || b == 0x20;
        if (!printable && !space) {
            if (strip) continue;
            if (mask) b &= 0x7F;
            else if (convert) { cprint("<%02x>", b); col += 4; continue; }
        }
        if (b == 0x07 || b == 0x08 || b == 0x00 || b == 0xFF || b == 0x0D) continue;
        if (b == 0x0A) { lines++; col = 0; cputc(b); continue; }
        cputc(b);
        col++;
    }
    if (paged == 1) {
        cprint("\n");
        putnum(off, radix);
        cputc(':');
    }
    return off;
}
