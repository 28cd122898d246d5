// The reading side of image drives as the DOS file services call it, on the FAT driver
// (platform/fatfs/) over the drive. Every call takes the file system anew from the
// medium, so a sector written by the editor is seen by the next call; every chain walk
// is bounded and checked, so a damaged file system gives DOS errors, never a hang.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/fatfs/fatvol.h"

namespace vxf {

enum { DOSERR_DATA = FE_DATA };        // a damaged file system (chain loop, bad link)

struct fatvol {
    int d0 = -1;
    uint32_t secsize = 0;              // bytes per sector
    uint32_t spc = 0;                  // sectors per cluster
    uint32_t fatsec = 0;               // first sector of the first FAT
    uint32_t rootsec = 0, rootents = 0;
    uint32_t datasec = 0;              // first sector of cluster 2
    uint32_t maxclust = 0;             // highest valid cluster number
    int fat16 = 0;
    uint32_t clustbytes() const { return secsize * spc; }
    mutable ffvol vol;                 // the driver's view behind it (its FAT cache changes)
};

// Reads and checks the boot record of an image drive. 0, or a DOS error (a device error
// has gone through the critical-error path).
int fat_volume(int d0, fatvol *v);

// One 32-byte directory slot with its number; fn returns false to stop.
using slotfn = std::function<bool(const uint8_t *ent, uint32_t slot)>;
// Walks a directory (cluster 0: the root) from slot 'from' to its end marker, its last
// cluster or damage. 0 when it ended cleanly, else a DOS error (DOSERR_DATA for damage).
int fat_slots(const fatvol &v, uint16_t clus, uint32_t from, const slotfn &fn);

// Reads n bytes of a file at pos (pos + n within size). 0, or a DOS error.
int fat_readfile(const fatvol &v, uint16_t start, uint32_t size, uint32_t pos, uint8_t *buf,
                 uint32_t n);

} // namespace vxf
