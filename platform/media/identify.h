// What an image, a device or a partition of one holds, looked at read-only before it is
// mounted: a FAT file system, another file system, a partition table, a disk-image
// container, or nothing anyone can name (random bytes, a wiped boot sector: a damaged
// FAT disk is opened as it is, since repairing those is what the editor is for).
#pragma once
#include <cstddef>
#include <cstdint>

enum {
    ID_NOTHING,                    // nothing recognised: opened as the sectors it has
    ID_FAT,                        // FAT12 or FAT16 (fatbits says which)
    ID_FAT32,
    ID_OTHERFS,                    // another file system, swap, an encrypted volume, ...
    ID_CONTAINER,                  // qcow2, VHD, VMDK, VDI, EWF, a floppy archive: not raw sectors
    ID_PARTED,                     // sector 0 holds an MBR or GPT partition table
};

struct diskid {
    int kind = ID_NOTHING;
    int fatbits = 0;               // ID_FAT, ID_FAT32: 12, 16 or 32
    int gpt = 0;                   // ID_PARTED: a GPT (else an MBR)
    char shortname[24] = "";       // "FAT16", "NTFS", "ext4", "qcow2"
    char what[64] = "";            // "an NTFS file system", "a qcow2 disk image"
    char todo[96] = "";            // ID_CONTAINER: what to do with it
    int opener = 0;                // ID_CONTAINER: how it is opened (container.h's OPEN_...)
    char format[8] = "";           // and the opener's name of its format ("qcow2", "vpc", "imd")
};

// Looks at the bytes [off, off + size) of fd. whole: they are a whole file or device, so
// containers and partition tables are looked for too. 0, or 1 when they cannot be read.
int identify(int fd, uint64_t off, uint64_t size, int whole, diskid *id);

// Only the containers' signatures looked for (no file system, no partition table): true
// with id filled when fd (size bytes) is a disk-image container.
bool id_container(int fd, uint64_t size, diskid *id);

// A FAT32 identification taken back: the boot record is a FAT12/16 one that lost its FAT
// size (the file system's decoder says which), a damaged FAT disk to open and repair.
void id_notfat32(diskid *id);

// Whether a FAT32 drive is mounted (the driver reads and writes FAT32; the DOS services
// are DOS 7.1's on such a machine). The one place that decides it. The command line turns
// it off while the program's commands and reports read FAT12 and FAT16 drives only, so
// that a user is told what the disk is rather than "Unknown Media Type"; force still
// opens one. Every reset of the machine turns it on again.
extern bool fat32_allowed;
inline bool fat32_mounts() { return fat32_allowed; }

// Whether a drive identified so is refused (unless the user forces it), with the line
// that says why: "an NTFS file system; VORBIX works on FAT12 and FAT16 drives".
bool id_refused(const diskid &id, char *why, size_t whylen);
