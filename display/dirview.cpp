// Directory sectors shown one entry a line, and the entry layout help (Shift-F6).
#include "display/display.h"
#include "console/console.h"
#include "platform/bios.h"

namespace {

// Directory entry fields (32 bytes, little-endian).
enum {
    DE_NAME = 0,        // 8 bytes, blank-padded
    DE_EXT = 8,         // 3 bytes
    DE_ATTR = 11,       // 1 byte
    DE_TIME = 22,       // 16 bits: hours 15..11, minutes 10..5, seconds/2 4..0
    DE_DATE = 24,       // 16 bits: year-1980 15..9, month 8..5, day 4..0
    DE_CLUST = 26,      // 16 bits
    DE_SIZE = 28,       // 32 bits
    DIRENTSIZE = 32,
};

unsigned le16(const uint8_t *p) { return (unsigned)p[0] | (unsigned)p[1] << 8; }

// A name byte as it is shown: blanks for white space and for bytes that would act on the
// screen or vanish.
int namechar(uint8_t b)
{
    if ((b >= 0x09 && b <= 0x0D) || b == 0x20 || b == 0x00 || b == 0x07 || b == 0x08 ||
        b == 0xFF)
        return ' ';
    return b;
}

struct attrletter {
    uint8_t bit;
    char letter;
};
const attrletter attrletters[] = {
    // bit   letter
    {0x01, 'R'}, {0x02, 'H'}, {0x04, 'S'}, {0x10, 'D'}, {0x20, 'A'},
};
static_assert(sizeof attrletters / sizeof attrletters[0] == 5, "attribute letters");

}  // namespace

int direntline(const uint8_t *e)
{
    if (e[DE_NAME] == 0x00) {
        cprint(" unused");
        return DIRENT_UNUSED;
    }
    int state = e[DE_NAME] == 0xE5 || e[DE_NAME] == '.' ? DIRENT_GONE : DIRENT_USED;
    for (int i = 0; i < 8; i++) cputc(namechar(e[DE_NAME + i]));
    cputc('.');
    for (int i = 0; i < 3; i++) cputc(namechar(e[DE_EXT + i]));
    cprint("   ");
    uint8_t attr = e[DE_ATTR];
    if (attr & 0x08) {
        cprint(" Vol ");
    } else {
        for (const attrletter &a : attrletters) cputc(attr & a.bit ? a.letter : '_');
    }
    unsigned t = le16(e + DE_TIME), d = le16(e + DE_DATE);
    cprint("   %02d:%02d:%02d", (int)(t >> 11), (int)(t >> 5 & 0x3F), (int)(t & 0x1F));
    // Two digits of the year, this century's too (2001 shows as 01), so the columns hold.
    cprint("   %02d/%02d/%02d", (int)(d >> 5 & 0x0F), (int)(d & 0x1F), (int)((80 + (d >> 9)) % 100));
    cprint("   %7u", le16(e + DE_CLUST));
    if (!(attr & 0x10)) {
        unsigned long size = (unsigned long)le16(e + DE_SIZE) |
                             (unsigned long)le16(e + DE_SIZE + 2) << 16;
        cprint("   %7lu", size);
    }
    return state;
}

namespace {

// A piece of a long name: an entry whose attribute byte is 0x0F (read-only, hidden,
// system and volume label at once, which older systems pass over). It holds 13 of the
// name's characters in UCS-2 at these offsets, the piece's sequence number (0x40: the
// last piece, which comes first on the disk) and the checksum of the short name it
// belongs to.
enum {
    LFN_SEQ = 0,        // 1 byte: number 1..20 in bits 4..0, 0x40 the last piece
    LFN_SUM = 13,       // 1 byte: checksum of the short name
    LFN_ATTR = 0x0F,
    LFN_CHARS = 13,
};
const uint8_t lfnchars[LFN_CHARS] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
static_assert(sizeof lfnchars == LFN_CHARS, "characters of a piece");

// The byte that shows code point cp, or -1: code page 437 has no glyph for it, or only
// on a byte that acts on the screen (07..0D) or shows blank (FF).
int cp437byte(unsigned cp)
{
    if (cp == 0 || cp > 0xFFFF)
        return -1;
    int b = bios_glyphbyte(cp);
    return (b >= 0x07 && b <= 0x0D) || b == 0xFF ? -1 : b;
}

// The piece in the columns of the other entries: its 13 characters over the name and
// extension, "LFN" for the attributes, the sequence number under the time, "last" under
// the date, the checksum under the cluster. A character code page 437 lacks is '?'; the
// end of the name and the padding after it are blank.
void lfnline(const uint8_t *e)
{
    bool ended = false;
    for (int i = 0; i < LFN_CHARS; i++) {
        unsigned cp = le16(e + lfnchars[i]);
        if (cp == 0x0000)
            ended = true;
        int b = cp437byte(cp);
        cputc(ended || cp == 0xFFFF ? ' ' : b < 0 ? '?' : namechar((uint8_t)b));
    }
    cprint("   LFN ");
    if (e[LFN_SEQ] == 0xE5)
        cprint("   deleted ");                     // the deletion took the number
    else
        cprint("   part %3u", (unsigned)(e[LFN_SEQ] & 0x1F));
    cprint("   %-8s", e[LFN_SEQ] != 0xE5 && e[LFN_SEQ] & 0x40 ? "last" : "");
    cprint("   sum %02Xh", (unsigned)e[LFN_SUM]);
}

}  // namespace

void showdir(const uint8_t *buf, uint16_t len)
{
    cprint("\n\n");
    cprint("   File           Attr    Time       Date       Cluster      Size\n");
    for (unsigned off = 0; off + DIRENTSIZE <= len; off += DIRENTSIZE) {
        cprint("\n%s", fillstr(3, ' '));
        const uint8_t *e = buf + off;
        if (e[DE_NAME] != 0x00 && e[DE_ATTR] == LFN_ATTR)
            lfnline(e);
        else
            direntline(e);
    }
    cprint("\n");
}

static const char *const entryhelp[] = {
    "\n\n\tDirectory Entry:\n",
    "\t00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F",
    "\t|     filename         |  ext   |at| reserved |",
    "\n\t10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F",
    "\t|    reserved    |time |date |start|file size |\n",
    "\tnote: DRDOS uses the reserved area for deleted ",
    "\t      file first char and password info. ",
    nullptr,
};

void doshelp()
{
    cprint(" Dir Boot Fat ?");
    int k = cgetkey();
    if (k == 'd')
        printlist(entryhelp);
    else if (k == 'b' || k == 'f')
        cprint(" not yet");
}
