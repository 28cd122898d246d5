// The directory-entry decoder.
#include "index/direntry.h"
#include "diskio/diskinfo.h"
#include "diskio/ondisk.h"
#include <cstring>

// Only the blanks that pad the name and the extension go: one inside a name is part of
// it, and DOS opens the file by it.
void entryname(char *dest, const uint8_t *e)
{
    int nend = 8, eend = 11, n = 0;
    while (nend > 0 && e[nend - 1] == ' ')
        nend--;
    while (eend > 8 && e[eend - 1] == ' ')
        eend--;
    for (int i = 0; i < eend; i++) {
        if (i == 8)
            dest[n++] = '.';
        if (i < nend || i >= 8)
            dest[n++] = (char)e[i];
    }
    dest[n] = 0;
}

static int entrykind(const uint8_t *e)
{
    uint8_t attr = e[DE_ATTR];
    if (e[DE_NAME] == DE_END) return DK_END;
    if ((attr & ATTR_ALL) == ATTR_LONGNAME) return DK_LONGNAME;
    if (e[DE_NAME] == '.') return DK_DOT;
    if (attr & ATTR_VOLUME) return DK_LABEL;
    return attr & ATTR_DIR ? DK_DIR : DK_FILE;
}

void decodeentry(const uint8_t *e, direntry *d)
{
    d->kind = entrykind(e);
    d->deleted = e[DE_NAME] == DE_DELETED;
    memcpy(d->name, e + DE_NAME, sizeof d->name);
    memcpy(d->ext, e + DE_EXT, sizeof d->ext);
    entryname(d->text, e);
    d->attr = e[DE_ATTR];
    d->time = le16(e + DE_TIME);
    d->date = le16(e + DE_DATE);
    d->start = le16(e + DE_CLUST);
    if (diskinfo.fatbits == 32)
        d->start |= (uint32_t)le16(e + DE_CLUSTHI) << 16;
    d->size = le32(e + DE_SIZE);
}
