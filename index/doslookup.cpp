// Lookups through DOS's own directory services: they work before (and without) the file
// index. All of them act on DOS's current drive, which logging has made the logged one,
// and leave DOS's current directory as they found it.
#include "index/doslookup.h"
#include "diskio/diskinfo.h"
#include "diskio/ondisk.h"
#include "diskio/position.h"
#include "index/direntry.h"
#include "platform/dos.h"
#include <cstring>

namespace {

enum { CWDLEN = 130 };          // DOS answers with at most 64 bytes; room for "\" and NUL

// Extended FCB of the name search (DOS's layout)
enum {
    XFCB_FLAG = 0x00,           // 0xFF: extended
    XFCB_ATTR = 0x06,           // attribute mask
    XFCB_DRIVE = 0x07,          // 0: the current drive
    XFCB_NAME = 0x08,           // 8 bytes, blank-padded
    XFCB_EXT = 0x10,            // 3 bytes, blank-padded
    XFCB_LEN = 44,
    XFCB_ENTRY = 8,             // the match's directory entry in the transfer area
};

// The current directory as an absolute path of the current drive ("\DOS\UTIL", "\" for
// the root), ready to be made current again. 0, or 1 when DOS cannot tell it.
int savecwd(char *dir)
{
    dir[0] = '\\';
    dir[1] = 0;
    if (dos_getcwd(0, dir + 1) != 0) return 1;
    dir[CWDLEN - 1] = 0;
    return 0;
}

}  // namespace

void getvolume(char *dest)
{
    char saved[CWDLEN];
    if (savecwd(saved)) return;
    if (dos_chdir("\\") != 0) return;
    if (dos_findfirst("*.*", ATTR_VOLUME) == 0) {
        const char *name = (const char *)dos_getdta() + DTA_NAME;
        int k = 0;
        for (int i = 0; i < 13 && name[i] && k < 12; i++)
            if (name[i] != '.') dest[k++] = name[i];
        dest[k] = 0;
    }
    dos_chdir(saved);
}

// One field of the FCB name: at most width bytes up to the first "." (or the end), as
// typed (DOS matches names without regard to case). Returns the byte after the field.
static const char *fcbfield(const char *s, uint8_t *field, int width)
{
    for (int i = 0; *s && *s != '.' && i < width; s++, i++) field[i] = (uint8_t)*s;
    return s;
}

int findentry(const char *name, uint8_t *entry)
{
    uint8_t xfcb[XFCB_LEN];
    memset(xfcb, 0, sizeof xfcb);
    xfcb[XFCB_FLAG] = 0xFF;
    xfcb[XFCB_ATTR] = ATTR_ALL;         // files of every kind, directories, the volume label
    xfcb[XFCB_DRIVE] = 0;
    memset(xfcb + XFCB_NAME, ' ', 11);
    // the extension is taken only when the "." follows the name at once: a name of more
    // than 8 characters loses it
    const char *s = fcbfield(name, xfcb + XFCB_NAME, 8);
    if (*s == '.') fcbfield(s + 1, xfcb + XFCB_EXT, 3);
    uint8_t *dta = dos_getdta();
    if (dos_fcbfindfirst(xfcb) != 0) return 0;
    memcpy(entry, dta + XFCB_ENTRY, DE_LEN);
    return 1;
}

uint32_t filecluster(const char *name)
{
    uint8_t entry[DE_LEN];
    if (!findentry(name, entry)) return 0;
    direntry d;
    decodeentry(entry, &d);
    return diskinfo.fatbits == 32 ? d.start : (uint16_t)d.start;
}

uint32_t cwdsector()
{
    char saved[CWDLEN];
    if (savecwd(saved) || saved[1] == 0) return diskinfo.rootsec;
    if (dos_chdir("..") != 0) return diskinfo.rootsec;
    const char *last = strrchr(saved, '\\') + 1;
    uint32_t c = filecluster(last);
    dos_chdir(saved);
    // an entry missing from its parent, or pointing off the data area: the root is
    // the one directory that is surely there
    if (c < 2 || c > diskinfo.maxclust) return diskinfo.rootsec;
    return clustsector(c);
}
