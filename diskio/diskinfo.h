// The model of the logged drive and the current position on it.
#pragma once
#include <cstdint>

struct drivemodel {
    int drive;              // 1 = A:
    uint16_t secsize;       // bytes per sector, from DOS
    uint16_t clustsecs;     // sectors per cluster
    uint16_t ressecs;       // reserved sectors before the first FAT
    uint16_t nfats;         // FAT copies
    uint16_t rootents;      // root directory entries
    uint32_t nsectors;      // sectors of the drive
    uint32_t fatsecs;       // sectors per FAT (FAT12/16: the boot record's word)
    uint16_t tracksecs;     // sectors per track
    uint16_t nheads;        // heads
    uint32_t hidden;        // sectors before the drive (low word only)
    uint16_t rootsecs;      // sectors of the root directory (0 on FAT32: it is a chain)
    uint32_t rootsec;       // first sector of the root directory (FAT12/16: cut to 16 bits)
    uint32_t dirend;        // last sector before cluster 2: of the root directory on
                            // FAT12/16 (cut to 16 bits), of the last FAT on FAT32
    uint16_t clustbytes;    // bytes per cluster
    uint64_t disksize;      // bytes of the drive (FAT12/16: cut to 32 bits)
    uint32_t maxclust;      // highest cluster number (FAT12/16: cut to 16 bits)
    uint16_t maxtrack;      // highest track (cylinder)
    int fatbits;            // 12, 16 or 32
    char oemname[9];        // "?" when the boot record is not valid
    char volume[13];        // "?" after logging until a label is found
    uint32_t freeclust;     // free clusters from the DOS free-space query, or 0
    int bigdisk;            // 32 MiB or more: large-partition transfers
    int removable;          // DOS reports removable media
    // FAT32 only (0 on FAT12/16): the drive is read and written through 21h 7305h, since
    // DOS 7.1 refuses INT 25h/26h on it; the root directory's first cluster; the FSInfo
    // and backup boot sectors as the boot record gives them (FFFFh: none).
    int extio;
    uint32_t rootclust;
    uint16_t fsinfosec, backupsec;
};

extern drivemodel diskinfo;

// Position on the logged drive (changed only through diskio).
extern uint32_t sector;         // the current sector
extern uint32_t prevsector;     // the sector before the last SET_SECTOR / MOVE_SECTOR
extern uint32_t savedsector;    // remembered by SAVE_POSITION
extern uint16_t track, head, tracksec;   // physical place of sector (tracksec from 1)
extern int ioerror;             // the last diskio request failed
extern int redisplay;           // the view must be drawn again

// The layout worked out from a drive model's fields in 32 bits, nothing wrapped: what
// drive logging cuts to the model's 16-bit fields, and where the reports read the disk.
struct widelayout {
    uint32_t fatsec;            // first sector of FAT 1
    uint32_t rootsec, rootsecs; // the root directory (FAT32: its first cluster's first
                                // sector, the first data sector when that cluster is off
                                // the data area; rootsecs 0)
    uint32_t datasec;           // first sector of cluster 2
    uint32_t clusters;          // clusters the data area holds (0 when it has none)
    int fatbits;                // 12 below 4085 clusters, else 16: the width formatting
                                // gives the FAT (the model's fatbits is the editor's own);
                                // 32 for a model of fatbits 32
    uint32_t rootclust;         // FAT32: the root directory's first cluster; else 0
};
// m's secsize and clustsecs must not be 0. A model of fatbits 32 is laid out as FAT32:
// its 32-bit FAT size, no root area, the root cluster.
void layoutof(const drivemodel &m, widelayout *l);

// Takes the geometry from a 42-byte parameter image (boot record offsets) into m, whose
// secsize is set, and derives the layout in 16 bits where its fields are 16 bits (a
// cluster count beyond them keeps its low bits). False, with m's layout undefined, when
// the geometry cannot be used: a sector size below 32 or not a power of two, no sectors
// per cluster or per track, no heads, a cluster of 64 KB.
// When m.extio is set (DOS serves the drive as FAT32) and the image has the FAT32 form
// (16-bit FAT size and root entries 0, a 32-bit FAT size), the image is the 64 bytes of a
// FAT32 boot record's start and the layout is FAT32's in 32 bits: fatbits 32.
enum { LAYOUTIMAGE = 64 };      // bytes of a parameter image
bool derivelayout(drivemodel &m, const uint8_t *image);

// Empties the drive model and the position (start of a run, tests).
void diskreset();
