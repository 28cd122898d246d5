// A directory entry decoded from its 32 bytes into a plain record: the one reading of an
// entry that the file index and the survey share, so that what counts as the end, a
// deleted entry, a piece of a long name, "." and "..", the label, a directory or a file,
// and where the first cluster and the size lie, is said once.
#pragma once
#include <cstdint>

// What an entry is: the first of these that holds.
enum {
    DK_END,                     // first byte 0: the directory ends here
    DK_LONGNAME,                // a piece of a long name (attribute bits 0x0F)
    DK_DOT,                     // a name beginning with ".": "." or ".."
    DK_LABEL,                   // the volume label
    DK_DIR,                     // a subdirectory
    DK_FILE,
};

struct direntry {
    int kind;                   // DK_
    int deleted;                // first byte 0xE5 (kind says what the entry was)
    uint8_t name[8], ext[3];    // as on the disk, blank-padded
    char text[13];              // NAME.EXT as entryname writes it
    uint8_t attr;
    uint16_t time, date;
    // The first cluster: its low word, and on a logged FAT32 drive the high word
    // (DE_CLUSTHI) above it; elsewhere that word is something else (FAT12/16 kept
    // access rights there) and names no cluster.
    uint32_t start;
    uint32_t size;
};

void decodeentry(const uint8_t *raw, direntry *d);
// NAME.EXT of a raw entry without the blanks that pad its parts (dest of 13 bytes at least).
void entryname(char *dest, const uint8_t *entry);
