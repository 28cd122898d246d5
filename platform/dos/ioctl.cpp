// IOCTL 4408h (removable), 4409h (remote) and 440Dh/0860h and 4860h (device parameters,
// the second with FAT32's BPB). The
// parameter block is made once at mount: the standard BPB for a floppy of a standard
// size and 512-byte sectors, the boot record's BPB for other drives (with a made-up geometry when only its
// tracks or heads are unusable), or a made-up FAT16 layout for a fixed disk whose boot
// record cannot describe one, so it can still be logged and repaired.
#include "platform/dos/drives.h"
#include "platform/dos/drives_table.h"
#include "platform/dos/files_internal.h"
#include "platform/fatfs/bootrec.h"
#include "platform/media/endian.h"

#include <cstring>

namespace {

struct floppy {                    // the standard formats, by size
    uint32_t bytes;
    uint8_t devtype, spc;
    uint16_t rootents, fatsecs, spt, heads, cyls;
    uint8_t media;
};
// bytes     devtype spc root fat spt heads cyls media
const floppy floppies[] = {
    {163840,  0, 1,  64, 1,  8, 1, 40, 0xFE},
    {184320,  0, 1,  64, 2,  9, 1, 40, 0xFC},
    {327680,  0, 2, 112, 1,  8, 2, 40, 0xFF},
    {368640,  0, 2, 112, 2,  9, 2, 40, 0xFD},
    {737280,  2, 2, 112, 3,  9, 2, 80, 0xF9},
    {1228800, 1, 1, 224, 7, 15, 2, 80, 0xF9},
    {1474560, 7, 1, 224, 9, 18, 2, 80, 0xF0},
    {2949120, 9, 2, 240, 9, 36, 2, 80, 0xF0},
};
static_assert(sizeof floppies / sizeof floppies[0] == 8);

// The parameter block holds the BPB from byte DP_BPB on.
enum { DP_BPB = 7 };
// The BPB field at boot-record offset off, inside the parameter block.
uint8_t *field(uint8_t *params, int off) { return params + DP_BPB + (off - BPB_SECSIZE); }

// The geometry made up for a disk of n 512-byte sectors.
constexpr uint16_t madespt = 63;
uint16_t madeheads(uint32_t n) { return n > 16 * 63 * 1024 ? 255 : 16; }

// A FAT16 layout for a disk of n 512-byte sectors: the smallest cluster that keeps the
// cluster count within FAT16, FATs sized for the clusters they must describe.
void fat16geometry(uint8_t *params, uint32_t n) {
    uint32_t spc = 1;
    while (spc < 128 && n / spc > 65524) spc *= 2;
    uint32_t root = 512, rootsecs = root * 32 / 512, fatsecs = 1;
    for (int i = 0; i < 4; i++) {   // settles in a few rounds
        uint32_t data = n > 1 + 2 * fatsecs + rootsecs ? n - 1 - 2 * fatsecs - rootsecs : 0;
        uint32_t clusters = data / spc;
        if (clusters > 65524) clusters = 65524;
        fatsecs = ((clusters + 2) * 2 + 511) / 512;
    }
    put16(field(params, BPB_SECSIZE), 512);
    *field(params, BPB_SPC) = (uint8_t)spc;
    put16(field(params, BPB_RESERVED), 1);
    *field(params, BPB_NFATS) = 2;
    put16(field(params, BPB_ROOTENTS), root);
    put16(field(params, BPB_TOTAL16), n < 65536 ? n : 0);
    *field(params, BPB_MEDIA) = 0xF8;
    put16(field(params, BPB_FATSECS), fatsecs);
    put16(field(params, BPB_SPT), madespt);
    put16(field(params, BPB_HEADS), madeheads(n));
    put32(field(params, BPB_TOTAL32), n < 65536 ? 0 : n);
}

}  // namespace

int floppy_class(uint64_t bytes) {
    for (int i = 0; i < 8; i++)
        if (floppies[i].bytes == bytes) return i;
    return -1;
}

void ioctl_setparams(drvent &e, const uint8_t *boot, uint64_t bytes, uint32_t hidden) {
    uint8_t *p = e.params;
    std::memset(p, 0, sizeof e.params);
    bootrec r;
    if (boot) boot_decode(boot, &r);
    e.fat32 = boot && r.fat32 && boot_fieldsok(r);
    int fc = floppy_class(bytes);
    // The standard formats have 512-byte sectors: a medium of that size whose sectors are
    // another size is no standard floppy, and its parameters must give the sector size
    // that absolute disk access moves.
    if (e.removable && fc >= 0 && e.secsize == 512) {
        const floppy &f = floppies[fc];
        p[1] = f.devtype;
        put16(p + 2, 0x0002);                      // change line
        put16(p + 4, f.cyls);
        put16(field(p, BPB_SECSIZE), 512);
        *field(p, BPB_SPC) = f.spc;
        put16(field(p, BPB_RESERVED), 1);
        *field(p, BPB_NFATS) = 2;
        put16(field(p, BPB_ROOTENTS), f.rootents);
        put16(field(p, BPB_TOTAL16), f.bytes / 512);
        *field(p, BPB_MEDIA) = f.media;
        put16(field(p, BPB_FATSECS), f.fatsecs);
        put16(field(p, BPB_SPT), f.spt);
        put16(field(p, BPB_HEADS), f.heads);
        return;
    }
    p[1] = e.removable ? 7 : 5;
    put16(p + 2, e.removable ? 0x0002 : 0x0001);
    uint32_t n512 = (uint32_t)(bytes / 512 > 0xFFFFFFFFu ? 0xFFFFFFFFu : bytes / 512);
    if (boot) {
        // The boot record's layout stays; only what it lacks of a geometry is made up.
        std::memcpy(field(p, BPB_SECSIZE), boot + BPB_SECSIZE, e.fat32 ? (size_t)BPB_LEN32 : (size_t)BPB_LEN);
        if (get16(field(p, BPB_SPT)) == 0) put16(field(p, BPB_SPT), madespt);
        if (get16(field(p, BPB_HEADS)) == 0) put16(field(p, BPB_HEADS), madeheads(n512));
    } else {
        fat16geometry(p, n512);
    }
    if (hidden) put32(field(p, BPB_HIDDEN), hidden);
    uint32_t total = get16(field(p, BPB_TOTAL16)) ? get16(field(p, BPB_TOTAL16)) : get32(field(p, BPB_TOTAL32));
    // Both 16-bit factors may be 65535 and the sums near 2^32: worked out in 64 bits.
    uint64_t cyl = (uint64_t)get16(field(p, BPB_SPT)) * get16(field(p, BPB_HEADS));
    uint64_t cyls = cyl ? ((uint64_t)total + get32(field(p, BPB_HIDDEN)) + cyl - 1) / cyl : 0;
    put16(p + 4, cyls > 0xFFFF ? 0xFFFF : cyls);
}

int dos_ioctl_removable(int drive, int *removable) {
    drvent *e = drv_fromdos(drive);
    if (!e) {
        return vxf::fail(DOSERR_DRIVE);
    }
    if (removable) *removable = e->kind == DRV_IMAGE && e->removable;
    return 0;
}

int dos_ioctl_remote(int drive, uint16_t *dx) {
    drvent *e = drv_fromdos(drive);
    if (!e) {
        return vxf::fail(DOSERR_DRIVE);
    }
    // Block device attribute bits as DOS reports them: 0x0800 removable-media calls
    // supported, 0x0040 generic IOCTL supported; 0x1000 remote.
    uint16_t v = 0;
    if (e->kind == DRV_FOLDER) v = 0x1000;
    else v = 0x0800 | (e->o.noioctl ? 0 : 0x0040);
    if (dx) *dx = v;
    return 0;
}

int dos_ioctl_getparams(int drive, uint8_t *block) {
    drvent *e = drv_fromdos(drive);
    if (!e) {
        return vxf::fail(DOSERR_DRIVE);
    }
    if (e->kind != DRV_IMAGE || e->o.noioctl) {
        return vxf::fail(DOSERR_FUNCTION);
    }
    if (block) std::memcpy(block + 1, e->params + 1, PARAMS_LEN - 1);
    return 0;
}

int dos_ioctl_getparams32(int drive, uint8_t *block) {
    if (int rc = dos_ioctl_getparams(drive, nullptr)) return rc;
    if (block) std::memcpy(block + 1, drv_fromdos(drive)->params + 1, PARAMS32_LEN - 1);
    return 0;
}
