// The boot record of a FAT12, FAT16 or FAT32 volume, decoded once for every user
// (mounting, the device parameters, free space, the file services): its fields, the
// layout derived from them, and whether the layout and the geometry can be used, with
// the reason.
#pragma once
#include <cstdint>

// Offsets in the boot record: the BIOS parameter block, then the extended fields that
// formatting writes.
enum {
    BS_JMP = 0x00,                 // (3 BYTES) a jump over the parameters
    BS_OEMNAME = 0x03,             // (8 BYTES) blank-padded
    BPB_SECSIZE = 0x0B,            // (WORD) bytes per sector
    BPB_SPC = 0x0D,                // (BYTE) sectors per cluster
    BPB_RESERVED = 0x0E,           // (WORD) reserved sectors, the boot record's included
    BPB_NFATS = 0x10,              // (BYTE) FAT copies
    BPB_ROOTENTS = 0x11,           // (WORD) root directory entries
    BPB_TOTAL16 = 0x13,            // (WORD) sectors, 0 when the 32-bit field holds them
    BPB_MEDIA = 0x15,              // (BYTE) media descriptor
    BPB_FATSECS = 0x16,            // (WORD) sectors per FAT
    BPB_SPT = 0x18,                // (WORD) sectors per track
    BPB_HEADS = 0x1A,              // (WORD) heads
    BPB_HIDDEN = 0x1C,             // (DWORD) sectors before the volume
    BPB_TOTAL32 = 0x20,            // (DWORD) sectors when the 16-bit field is 0
    BS_DRVNUM = 0x24,              // (BYTE) BIOS drive number
    BS_BOOTSIG = 0x26,             // (BYTE) 0x29: the three fields below are there
    BS_VOLID = 0x27,               // (DWORD) serial number
    BS_VOLLAB = 0x2B,              // (11 BYTES) label, blank-padded
    BS_FILSYSTYPE = 0x36,          // (8 BYTES) "FAT12   " or "FAT16   "
    BS_CODE = 0x3E,                // the loader
    BS_SIG = 0x1FE,                // (2 BYTES) 55 AA
};
// The BIOS parameter block as the device parameters hold it: its bytes from BPB_SECSIZE.
enum { BPB_LEN = 31 };
// The FAT32 fields that follow BPB_TOTAL32 where FAT12/16 has its extended fields. A
// boot record has them when its 16-bit FAT size and its root entries are 0 and the
// 32-bit FAT size is not.
enum {
    BPB_FATSECS32 = 0x24,          // (DWORD) sectors per FAT
    BPB_EXTFLAGS = 0x28,           // (WORD) bit 7: only the active FAT is used; bits 0-3 it
    BPB_FSVER = 0x2A,              // (WORD) version, 0
    BPB_ROOTCLUS = 0x2C,           // (DWORD) first cluster of the root directory
    BPB_FSINFO = 0x30,             // (WORD) sector of the FSInfo record
    BPB_BKBOOT = 0x32,             // (WORD) sector of the backup boot record
    BPB_LEN32 = 0x40 - 0x0B,       // FAT32's parameter block from BPB_SECSIZE, with 12
                                   // reserved bytes after BPB_BKBOOT
};
enum { EXT_NOMIRROR = 0x80, EXT_ACTIVE = 0x0F };
// The FSInfo record: its three signatures, the free count and where to look for a free
// cluster first (0xFFFFFFFF in either: not known).
enum {
    FSI_LEADSIG = 0, FSI_STRUCSIG = 484, FSI_FREE = 488, FSI_NEXTFREE = 492, FSI_TRAILSIG = 508,
};
constexpr uint32_t FSI_LEAD = 0x41615252, FSI_STRUC = 0x61417272, FSI_TRAIL = 0xAA550000;
constexpr uint32_t FSI_UNKNOWN = 0xFFFFFFFF;

// Why a boot record cannot be used, in the order of the checks: the layout first (what
// the places of the FATs, the root and the clusters are worked out from: each field on
// its own, then whether they fit together), then the geometry (tracks and heads, which
// only the device parameters need), then FAT32's records beside the layout (the volume
// is used without them: the FSInfo hints are not trusted, the backup is not looked at).
enum {
    BOOT_OK = 0,
    BOOT_SECSIZE, BOOT_CLUSTER, BOOT_RESERVED, BOOT_NOFAT, BOOT_FATSIZE, BOOT_NOSECTORS,
    BOOT_NODATA,           // the fields do not fit together
    BOOT_ROOTCLUS,         // FAT32: the root directory is off the data area; the last
                           // layout check
    BOOT_TRACK, BOOT_HEADS,
    BOOT_FSINFO, BOOT_BKBOOT, BOOT_FEWCLUST,
};

struct bootrec {
    // the fields
    uint16_t secsize = 0;
    uint8_t spc = 0;               // sectors per cluster
    uint16_t res = 0;              // reserved sectors
    uint8_t nfats = 0;
    uint16_t rootents = 0;
    uint32_t nsectors = 0;         // the 16-bit field, or the 32-bit one when it is 0
    uint8_t media = 0;
    uint32_t fatsecs = 0;          // the 16-bit field, or on FAT32 the 32-bit one
    uint16_t spt = 0, heads = 0;
    uint32_t hidden = 0;
    // FAT32 only (fat32 set: see BPB_FATSECS32)
    int fat32 = 0;
    uint16_t extflags = 0, fsver = 0, fsinfo = 0, bkboot = 0;
    uint32_t rootclus = 0;
    // the layout, when layout is BOOT_OK
    uint32_t rootsec = 0, rootsecs = 0, datasec = 0;   // datasec: first sector of cluster 2
    uint32_t clusters = 0;         // clusters the data area holds
    int fatbits = 0;               // FAT32 by its fields; else 12 below 4085 clusters, 16
    // The highest cluster the driver uses: the data area's, cut to what the FAT has
    // entries for and to the numbers the FAT's width can give (a larger count is no
    // reason to refuse the volume, only to leave its far end alone).
    uint32_t maxclust = 0;
    int layout = BOOT_OK;          // BOOT_OK or the first layout check that failed
    int geometry = BOOT_OK;        // BOOT_OK or the first geometry check that failed
    int records = BOOT_OK;         // FAT32: BOOT_OK or the first check of its records
};

// Decodes the boot record's first 52 bytes (a FAT12/16 parameter image needs only 42).
void boot_decode(const uint8_t *b, bootrec *r);
// Every layout field has a value the layout can be worked out from, whether or not they
// fit together (a fixed drive keeps such fields as its parameters: logging then says
// what is wrong with them, and the user can repair the boot record).
inline bool boot_fieldsok(const bootrec &r) { return r.layout == BOOT_OK || r.layout > BOOT_NOSECTORS; }
// The reason for a check's failure ("sectors per cluster is not a power of two ...").
const char *boot_why(int fault);
