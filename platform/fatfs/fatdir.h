// Directories of a FAT volume: a bounded walk over the slots of the root or of a
// subdirectory's chain, lookups by 8.3 name, free slots (a subdirectory grows by a
// zeroed cluster) and the writing of one entry.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/fatfs/ffvol.h"

// Directory entry fields: byte offsets in the 32-byte entry.
enum {
    DIR_NAME = 0,                  // (8 BYTES) blank-padded
    DIR_EXT = 8,                   // (3 BYTES) blank-padded
    DIR_ATTR = 11,                 // (BYTE) ATTR_ bits
    DIR_CTIME = 14,                // (WORD) creation time
    DIR_CDATE = 16,                // (WORD) creation date
    DIR_ADATE = 18,                // (WORD) last access date
    DIR_CLUSHI = 20,               // (WORD) high word of the first cluster: FAT32 only
    DIR_TIME = 22,                 // (WORD) time of the last write
    DIR_DATE = 24,                 // (WORD) date of the last write
    DIR_CLUS = 26,                 // (WORD) first cluster
    DIR_SIZE = 28,                 // (DWORD) bytes of a file
    DIR_LEN = 32,
};
enum { ATTR_RDONLY = 0x01, ATTR_HIDDEN = 0x02, ATTR_SYSTEM = 0x04, ATTR_LABEL = 0x08,
       ATTR_DIR = 0x10, ATTR_ARCHIVE = 0x20, ATTR_LONGNAME = 0x0F };
// First name bytes: the end of the directory, a deleted entry, and the stand-in for a
// name that really begins with E5.
enum { DIR_END = 0x00, DIR_DELETED = 0xE5, DIR_E5NAME = 0x05 };

// The most slots a directory may have (a search counts them in 16 bits).
constexpr uint32_t FF_MAXSLOTS = 65536;

struct ffslot {
    uint32_t index = 0;            // slot number in the directory
    uint32_t lba = 0, off = 0;     // the sector and byte it lies at
};

// Calls fn for each slot of the directory whose first cluster is dir (0: the root),
// from slot 'from' on, until fn returns false, the end marker (a first byte 0; with
// pastend the walk goes on to the last slot) or the directory's last slot. FE_OK, or
// FE_DATA for a damaged chain (a loop, a link off the disk), or a device error.
using ffslotfn = std::function<bool(const uint8_t *ent, const ffslot &s)>;
int ff_slots(ffvol &v, uint32_t dir, uint32_t from, bool pastend, const ffslotfn &fn);

// The live entry of that 11-byte name (labels, long-name pieces and deleted entries
// never match). FE_OK with the entry and its slot, FE_NOFILE, or an error.
int ff_lookup(ffvol &v, uint32_t dir, const uint8_t name[11], uint8_t ent[DIR_LEN], ffslot *s);
// A slot for a new entry: one never used, else a deleted one (its remains are kept as
// long as possible for recovery), else, in a subdirectory, the first of a new cluster,
// zeroed and linked, on the medium before this returns. FE_ACCESS when the root is full
// or the directory cannot grow; FE_DATA for a damaged chain.
int ff_freeslot(ffvol &v, uint32_t dir, ffslot *s);
int ff_getslot(ffvol &v, const ffslot &s, uint8_t ent[DIR_LEN]);
int ff_putslot(ffvol &v, const ffslot &s, const uint8_t ent[DIR_LEN]);   // not synced

// A new entry: name, attribute, first cluster, size and every time field.
void ff_makeentry(uint8_t ent[DIR_LEN], const uint8_t name[11], uint8_t attr, uint32_t first,
                  uint32_t size, dostime t);
