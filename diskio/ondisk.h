// The records of a FAT disk as the program reads them in place: the byte offsets of the
// boot record's fields and of a directory entry's, the attribute bits, and the
// little-endian loads every reader of them uses. Nothing here reads the disk.
#pragma once
#include <cstdint>

// ---- the boot record and its BIOS parameter block ------------------------------------------
enum {
    BS_JMP = 0,                 // (3 BYTES) a jump over the parameters: EB xx 90 or E9 xx xx
    BS_OEMNAME = 3,             // (8 BYTES) blank-padded
    BPB_SECSIZE = 11,           // (WORD) bytes per sector
    BPB_SPC = 13,               // (BYTE) sectors per cluster
    BPB_RESERVED = 14,          // (WORD) reserved sectors, the boot record's included
    BPB_NFATS = 16,             // (BYTE) FAT copies
    BPB_ROOTENTS = 17,          // (WORD) root directory entries
    BPB_TOTAL16 = 19,           // (WORD) sectors of the volume, 0 when the 32-bit field holds them
    BPB_MEDIA = 21,             // (BYTE) media descriptor
    BPB_FATSECS = 22,           // (WORD) sectors per FAT
    BPB_SPT = 24,               // (WORD) sectors per track
    BPB_HEADS = 26,             // (WORD) heads
    BPB_HIDDEN = 28,            // (DWORD) sectors before the volume
    BPB_TOTAL32 = 32,           // (DWORD) sectors of the volume when the 16-bit field is 0
    // FAT32's parameters follow (a FAT12/16 boot record has its drive number and label here)
    BPB_FATSECS32 = 36,         // (DWORD) sectors per FAT; BPB_FATSECS is 0
    BPB_EXTFLAGS = 40,          // (WORD) bits 0-3 the active FAT, bit 7 mirroring off
    BPB_FSVER = 42,             // (WORD) version, 0
    BPB_ROOTCLUST = 44,         // (DWORD) first cluster of the root directory
    BPB_FSINFO = 48,            // (WORD) sector of the FSInfo record
    BPB_BACKUP = 50,            // (WORD) sector of the backup boot record
    BS_SIG = 510,               // (2 BYTES) 55 AA
};

// The jump that marks a boot record as one: EB xx 90, E9 xx xx, or the zeros of a disk
// that was never made bootable.
inline bool bootjump(const uint8_t *b)
{
    return (b[0] == 0xEB || b[0] == 0xE9 || b[0] == 0x00) && (b[2] == 0x90 || b[2] == 0x00);
}

// ---- a directory entry ---------------------------------------------------------------------
enum {
    DE_NAME = 0,                // (8 BYTES) blank-padded; 0x00 ends the directory, 0xE5 deleted
    DE_EXT = 8,                 // (3 BYTES) blank-padded
    DE_ATTR = 11,               // (BYTE) ATTR_ bits
    DE_CTIME = 14,              // (WORD) creation time
    DE_CDATE = 16,              // (WORD) creation date
    DE_ADATE = 18,              // (WORD) last access date
    DE_CLUSTHI = 20,            // (WORD) high word of the first cluster (FAT32 only)
    DE_TIME = 22,               // (WORD) time of the last write (timeparts)
    DE_DATE = 24,               // (WORD) date of the last write (dateparts)
    DE_CLUST = 26,              // (WORD) first cluster (its low word)
    DE_SIZE = 28,               // (DWORD) bytes of a file
    DE_LEN = 32,                // the entry's length
};
enum { DE_END = 0x00, DE_DELETED = 0xE5 };   // first name bytes that are no name

// The numbers packed in a time and a date word: where each lies.
struct wordpart {
    uint8_t shift, mask;
};
enum { TIME_HOUR, TIME_MIN, TIME_SEC2 };   // seconds / 2
enum { DATE_YEAR, DATE_MONTH, DATE_DAY };  // years since 1980
inline constexpr wordpart timeparts[3] = {{11, 0x1F}, {5, 0x3F}, {0, 0x1F}};
inline constexpr wordpart dateparts[3] = {{9, 0x7F}, {5, 0x0F}, {0, 0x1F}};
inline unsigned partof(unsigned w, wordpart p) { return w >> p.shift & p.mask; }

enum {
    ATTR_RDONLY = 0x01, ATTR_HIDDEN = 0x02, ATTR_SYSTEM = 0x04, ATTR_VOLUME = 0x08,
    ATTR_DIR = 0x10, ATTR_ARCHIVE = 0x20,
    ATTR_ALL = 0x3F,            // the bits DOS defines; a search for every kind of entry
    ATTR_LONGNAME = 0x0F,       // all four low bits: a piece of a long name
};

// A piece of a long name: an entry whose attribute byte is ATTR_LONGNAME (read-only,
// hidden, system and volume label at once, which older systems pass over). It holds 13
// of the name's characters in UCS-2 at the offsets of lfnchars, the piece's sequence
// number and the checksum of the short name it belongs to.
enum {
    LFN_SEQ = 0,                // (BYTE) number 1..20 in bits 4..0, 0x40 the last piece
                                // (which comes first on the disk)
    LFN_SUM = 13,               // (BYTE) checksum of the short name
    LFN_CHARS = 13,
};
inline constexpr uint8_t lfnchars[LFN_CHARS] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

// ---- little-endian fields ------------------------------------------------------------------
inline uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t *p) { return le16(p) | (uint32_t)le16(p + 2) << 16; }
inline void putle16(uint8_t *p, unsigned v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
