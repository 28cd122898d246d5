// Directory sectors shown one entry a line, and the entry layout help (Shift-F6).
#include "display/display.h"
#include "console/console.h"
#include "diskio/diskinfo.h"
#include "diskio/ondisk.h"
#include "platform/bios.h"

namespace {

// A name byte as it is shown: blanks for white space and for bytes that would act on the
// screen or vanish.
int namechar(uint8_t b)
{
    if ((b >= 0x09 && b <= 0x0D) || b == 0x20 || b == 0x00 || b == 0x07 || b == 0x08 ||
        b == 0xFF)
        return ' ';
    return b;
}

}  // namespace

const attrletter attrletters[NATTRLETTERS] = {
    // bit   letter
    {ATTR_RDONLY, 'R'}, {ATTR_HIDDEN, 'H'}, {ATTR_SYSTEM, 'S'}, {ATTR_DIR, 'D'}, {ATTR_ARCHIVE, 'A'},
};

uint32_t direntstart(const uint8_t *e)
{
    return le16(e + DE_CLUST) | (uint32_t)le16(e + DE_CLUSTHI) << 16;
}

int direntline(const uint8_t *e)
{
    if (e[DE_NAME] == DE_END) {
        cprint(" unused");
        return DIRENT_UNUSED;
    }
    int state = e[DE_NAME] == DE_DELETED || e[DE_NAME] == '.' ? DIRENT_GONE : DIRENT_USED;
    for (int i = 0; i < 8; i++) cputc(namechar(e[DE_NAME + i]));
    cputc('.');
    for (int i = 0; i < 3; i++) cputc(namechar(e[DE_EXT + i]));
    cprint("   ");
    uint8_t attr = e[DE_ATTR];
    if (attr & ATTR_VOLUME) {
        cprint(" Vol ");
    } else {
        for (const attrletter &a : attrletters) cputc(attr & a.bit ? a.letter : '_');
    }
    unsigned t = le16(e + DE_TIME), d = le16(e + DE_DATE);
    cprint("   %02d:%02d:%02d", (int)partof(t, timeparts[TIME_HOUR]), (int)partof(t, timeparts[TIME_MIN]),
           (int)partof(t, timeparts[TIME_SEC2]));
    // Two digits of the year, this century's too (2001 shows as 01), so the columns hold.
    cprint("   %02d/%02d/%02d", (int)partof(d, dateparts[DATE_MONTH]), (int)partof(d, dateparts[DATE_DAY]),
           (int)((80 + partof(d, dateparts[DATE_YEAR])) % 100));
    // FAT32's start cluster has both words and up to nine digits: it takes two of the
    // blanks before it, so that it ends in the column the 16-bit one ends in.
    if (diskinfo.fatbits == 32)
        cprint(" %9lu", (unsigned long)direntstart(e));
    else
        cprint("   %7u", (unsigned)le16(e + DE_CLUST));
    if (!(attr & ATTR_DIR))
        cprint("   %7lu", (unsigned long)le32(e + DE_SIZE));
    return state;
}

namespace {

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
    if (e[LFN_SEQ] == DE_DELETED)
        cprint("   deleted ");                     // the deletion took the number
    else
        cprint("   part %3u", (unsigned)(e[LFN_SEQ] & 0x1F));
    cprint("   %-8s", e[LFN_SEQ] != DE_DELETED && e[LFN_SEQ] & 0x40 ? "last" : "");
    cprint("   sum %02Xh", (unsigned)e[LFN_SUM]);
}

}  // namespace

void showdir(const uint8_t *buf, uint16_t len)
{
    cprint("\n\n");
    cprint("   File           Attr    Time       Date       Cluster      Size\n");
    for (unsigned off = 0; off + DE_LEN <= len; off += DE_LEN) {
        cprint("\n%s", fillstr(3, ' '));
        const uint8_t *e = buf + off;
        if (e[DE_NAME] != DE_END && e[DE_ATTR] == ATTR_LONGNAME)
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
