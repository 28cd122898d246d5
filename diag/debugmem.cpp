// The memory lister of the debug loop: eight lines of bytes as characters, bytes, words
// or dwords, read through the memory map (addresses outside memory read as 0).
#include "diag/debug.h"
#include "console/console.h"
#include "console/prompts.h"
#include "platform/memory.h"

namespace {

enum { FMT_ASCII = 1, FMT_BYTE, FMT_WORD, FMT_DWORD, LISTLINES = 8, ADDRLEN = 9 };

struct farptr {
    uint16_t seg, off;          // the offset wraps within the segment, as in real mode
};

// One list position per element width: bytes, words, dwords.
farptr listpos[3];
int listfmt = FMT_ASCII;

struct listformat {
    int ptr;                    // which list position it uses
    int count;                  // elements per line
    int width;                  // bytes per element
};

// format: position, elements per line, bytes each (index 0 unused)
const listformat formats[] = {
    {0, 0, 0},
    {0, 59, 1},                 // ascii
    {0, 20, 1},                 // byte
    {1, 12, 2},                 // word
    {2, 6, 4},                  // dword
};
static_assert(sizeof formats / sizeof formats[0] == 5);

uint32_t peek(farptr p, int width)
{
    uint32_t v = 0;
    for (int b = width - 1; b >= 0; b--)
        v = v << 8 | mem_peek(p.seg, (uint16_t)(p.off + b));
    return v;
}

// Hex digits from *s; 0 when there are none.
uint16_t hexpart(const char **s)
{
    uint16_t v = 0;
    for (;; (*s)++) {
        char c = **s;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return v;
        v = (uint16_t)(v << 4 | d);
    }
}

// A character as the screen shows it, at the cursor, which then moves one column on.
void glyph(uint8_t c)
{
    if (c == 0x00 || c == 0xFF) c = ' ';
    vidcall((uint16_t)(0x0A00 | c), 0, 1, 0);
    uint16_t at = cursorpos();
    setcursor(at >> 8, (at & 0xFF) + 1);
}

}  // namespace

void listmem(int format)
{
    if (format >= FMT_ASCII && format <= FMT_DWORD) {
        listfmt = format;
        return;
    }
    const listformat &f = formats[listfmt];
    cprint("l");
    char text[ADDRLEN + 1];
    if (getinput(text, ADDRLEN, 0) > 0) {
        const char *s = text;
        farptr p;
        p.seg = hexpart(&s);
        p.off = 0;
        if (*s == ':') {
            s++;
            p.off = hexpart(&s);
        }
        for (farptr &q : listpos) q = p;
    }
    farptr &p = listpos[f.ptr];
    cprint("\n");
    for (int line = 0; line < LISTLINES; line++) {
        cprint("\n%04X:%04X ", p.seg, p.off);
        for (int i = 0; i < f.count; i++, p.off = (uint16_t)(p.off + f.width)) {
            uint32_t v = peek(p, f.width);
            if (listfmt == FMT_ASCII) glyph((uint8_t)v);
            else if (f.width == 1) cprint("%02x ", (unsigned)v);
            else if (f.width == 2) cprint("%04x ", (unsigned)v);
            else cprint("%04x:%04x ", (unsigned)(v >> 16), (unsigned)(v & 0xFFFF));
        }
    }
    for (farptr &q : listpos) q = p;
    cprint("\n");
}

void listreset()
{
    for (farptr &q : listpos) q = farptr{0, 0};
    listfmt = FMT_ASCII;
}
