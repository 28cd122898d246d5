// The drive table inside the DOS half: one entry per letter. Shared by the drive
// services (IOCTL, free space, absolute disk access, the host command line).
#pragma once
#include "platform/media/disk.h"
#include "platform/dos/drives.h"
#include "platform/dos/drvopts.h"
#include "platform/dos.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

// Sectors written since the drive's last flush and not read back yet (writeguard.cpp).
struct unverified {
    struct run { uint32_t lba, count; size_t at; };   // sectors lba.. at data[at]; disjoint
    std::vector<run> runs;
    std::vector<uint8_t> data;
};

enum { PARAMS_LEN = 38, PARAMS32_LEN = 7 + 53 };

struct drvent {
    int kind = DRV_NONE;
    std::string path;              // host path of the image, device or folder
    disk dk;
    drvopts o;
    int demo = 0;                  // the embedded demo disk
    int device = 0;                // a block device
    char container[24] = "";       // a disk-image container: its kind ("qcow2", "VHD"), else ""
    int inuse = 0;                 // a block device the host has mounted
    int readonly = 0;              // writes fail as write-protected
    int removable = 0;
    uint16_t secsize = 512;
    uint32_t nsectors = 0;
    // The device parameter block (default parameters): 38 bytes as 0860h gives them, 60
    // with FAT32's BPB as 4860h does (its FAT32 fields 0 on FAT12/16).
    uint8_t params[PARAMS32_LEN] = {};
    int fat32 = 0;                 // mounted with a FAT32 boot record: DOS is 7.10
    uint64_t changes = 0;          // writes so far (drv_changes)
    int held = 0;                  // DOS calls holding the drive (drv_hold)
    int unsynced = 0;              // written since the device last flushed
    unverified pending;
};

struct dosstate {
    drvent drives[26];
    int current = 0;               // default drive, 0 = A:
    harderr_fn vect24 = nullptr;
    doserror lasterror{};
};
extern dosstate dos;

// The entry for a DOS drive number in the "0 = default, 1 = A:" numbering, or nullptr.
drvent *drv_fromdos(int drive);
// The entry for 0 = A:, or nullptr when nothing is mounted there.
inline drvent *drv_get(int d0) {
    if (d0 < 0 || d0 >= 26 || dos.drives[d0].kind == DRV_NONE) return nullptr;
    return &dos.drives[d0];
}

// Checks common to reads and writes: -1, or the critical-error code.
inline int drv_failure(const drvent *e, uint32_t lba, uint32_t count) {
    if (!e || e->kind != DRV_IMAGE) return CRIT_UNIT;
    if (e->o.notready) return CRIT_NOTREADY;
    if (lba >= e->nsectors || count > e->nsectors - lba) return CRIT_NOTFOUND;
    return -1;
}
// The code of a bad= range the sectors touch, or -1.
inline int drv_badcode(const drvent *e, uint32_t lba, uint32_t count) {
    uint32_t last = lba + count - 1;
    for (const badrange &b : e->o.bad)
        if (b.first <= last && b.last >= lba) return b.code;
    return -1;
}
// drv_read for an entry: MEDIA_OK or a media failure.
inline int drv_readent(drvent *e, uint32_t lba, uint32_t count, void *buf) {
    if (count == 0) return e && e->kind == DRV_IMAGE ? MEDIA_OK : MEDIA_UNIT;
    int c = drv_failure(e, lba, count);
    if (c < 0) c = drv_badcode(e, lba, count);
    if (c >= 0) return media_fail(c);
    return disk_read(e->dk, (uint64_t)lba * e->secsize, (size_t)count * e->secsize, buf);
}

// A new change count for the entry (a write, a mount).
void drv_touch(drvent &e);
// The standard floppy size class of a byte size: index into the floppy table, or -1.
int floppy_class(uint64_t bytes);
// Fills the device parameter block of a drive at mount from its boot record (null when
// its layout is unusable) and its size.
void ioctl_setparams(drvent &e, const uint8_t *boot, uint64_t bytes, uint32_t hidden);
// The checks of drive_mount, opening nothing for writing and mounting nothing.
int drive_check(const char *path, const char *opts, char *err, size_t errlen);
// What the checks found is kept for the mounts that follow (a container's server stays up
// between the two); this drops what no mount took.
void drive_dropchecks();
void drive_unmount(int d0);
// The drive (0 = A:) whose image file or block device st is, or -1 (imageguard.cpp): a
// host file VORBIX writes must be none of them. writing: only a drive opened for writing.
int drv_imageof(const struct stat &st, bool writing = false);
// The same for a path, followed through links; -1 also when nothing is there.
int drv_imagenamed(const char *path);
