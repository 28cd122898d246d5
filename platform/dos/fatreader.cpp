// The DOS file services' reading calls, forwarded to the FAT driver.
#include "platform/dos/fatreader.h"

#include <cstring>

#include "platform/dos/fatdrive.h"
#include "platform/dos/files.h"
#include "platform/fatfs/fatdir.h"
#include "platform/fatfs/fatfile.h"
#include "platform/media/endian.h"

namespace vxf {

// Passes directory walks and file reads on to the FAT driver. fat_volume mounts the drive and
// copies its geometry into the fatvol, which fat_slots and fat_readfile then take as input. When
// the mount fails, the caller's fatvol is left as it was.
int fat_volume(int d0, fatvol *v) {
    ffvol vol;
    if (int e = ff_mount(fatdrive_of(d0), &vol)) return e;
    v->d0 = d0;
    v->secsize = vol.secsize;
    v->spc = vol.spc;
    v->fatsec = vol.fatsec;
    v->rootsec = vol.rootsec;
    v->rootents = vol.rootents;
    v->datasec = vol.datasec;
    v->maxclust = vol.maxclust;
    v->fat16 = vol.fat16;
    v->vol = std::move(vol);
    return 0;
}

int fat_slots(const fatvol &v, uint16_t clus, uint32_t from, const slotfn &fn) {
    return ff_slots(v.vol, clus, from, false,
                    [&](const uint8_t *ent, const ffslot &s) { return fn(ent, s.index); });
}

int fat_readfile(const fatvol &v, uint16_t start, uint32_t size, uint32_t pos, uint8_t *buf,
                 uint32_t n) {
    if (n == 0) return 0;
    // Summed in 64 bits: pos 0xFFFFFFFF with n 2 would wrap to 1 in 32 bits and pass.
    if (uint64_t(pos) + n > size) return DOSERR_DATA;
    // The driver opens by directory entry, so one is made up with just start cluster and size.
    uint8_t ent[DE_LEN] = {};
    put16(ent + DE_CLUS, start);
    put32(ent + DE_SIZE, size);
    fffile f;
    if (int e = ff_openentry(v.vol, ent, ffslot{}, FF_READ, &f)) return e;
    f.pos = pos;
    uint32_t done;
    return ff_read(f, buf, n, &done);
}

} // namespace vxf

uint64_t fatreader_reads() { return fatdrive_reads(); }
