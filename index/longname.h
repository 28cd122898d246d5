// Long names: the pieces (attribute 0x0F) that stand before a short entry, read in
// order and put together, so that the survey and what stands on it share one reading.
// A live run must count its sequence numbers down to 1 and carry the short name's
// checksum, else it is dropped and said why; a deleted run has lost its sequence bytes
// to the deleted mark, so it is taken in the order it lies, and it names a deleted entry
// only when its checksum still fits that entry's name with some first character, which
// gives that character back.
#pragma once
#include <cstddef>
#include <cstdint>

struct direntry;

enum {
    LN_PIECES = 20,             // a name of 255 characters takes 20 pieces of 13
    LN_UNITS = 13 * LN_PIECES,
    LN_TEXTMAX = 3 * 255 + 4,   // the name in UTF-8, and its NUL
};

// Why a run was dropped.
enum {
    LR_NONE,
    LR_ORPHAN,                  // no short entry after it
    LR_SEQUENCE,                // its pieces are out of their order
    LR_CHECKSUM,                // it does not belong to the short entry after it
};

struct longrun {
    uint16_t units[LN_UNITS];
    int pieces;                 // 0: no run
    int next;                   // a live run: the sequence number the next piece must carry
    int deleted;
    int skipping;               // a broken live run: its later pieces go quietly
    uint8_t sum;
    uint32_t sec;               // where the run's first piece lies
    uint16_t off;
};

// What one entry did to the run before it: LR_NONE, or why a run was dropped there (its
// place is *sec, *off). For a short entry, the long name that belongs to it goes into
// name (LN_TEXTMAX bytes, "" when none) and, for a deleted one, *first is the first
// character of its short name as the run gives it back (0: not known).
int longentry(longrun *r, const uint8_t *raw, const direntry *d, uint32_t sec, uint16_t off, char *name,
              uint8_t *first, uint32_t *dropsec, uint16_t *dropoff);
void longreset(longrun *r);
// The UTF-8 of a short name's text ("NAME.EXT", bytes above 0x7F in code page 437) into
// dest (3 * 12 + 1 bytes at least); its length.
size_t shortutf8(const char *name, char *dest);
// The checksum a piece carries of the 11 bytes of its short name.
uint8_t shortsum(const uint8_t *name11);
