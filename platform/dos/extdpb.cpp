// 21h 7302h Get Extended DPB: the drive parameter block of DOS 4 with DOS 7.1's 32-bit
// fields after it, worked out from the medium's boot record at the time of the call (as
// 36h and 7303h are). The 16-bit fields hold what fits in them; on FAT32 the FAT size,
// the root's sector and the highest cluster are only in the 32-bit fields.
#include <cstring>

#include "platform/dos/drives.h"
#include "platform/dos/drives_table.h"
#include "platform/dos/imagedev.h"
#include "platform/dos/files_internal.h"
#include "platform/media/endian.h"

namespace {

// The extended DPB's fields: offsets in the record after its length word.
enum {
    DPB_DRIVE = 0x00,              // (BYTE) 0 = A:
    DPB_UNIT = 0x01,               // (BYTE) unit within the driver
    DPB_SECSIZE = 0x02,            // (WORD)
    DPB_CLUSMASK = 0x04,           // (BYTE) sectors per cluster - 1
    DPB_CLUSSHIFT = 0x05,          // (BYTE) log2 of sectors per cluster
    DPB_RESERVED = 0x06,           // (WORD) first FAT's sector
    DPB_NFATS = 0x08,              // (BYTE)
    DPB_ROOTENTS = 0x09,           // (WORD) 0 on FAT32
    DPB_DATASEC = 0x0B,            // (WORD) first sector of cluster 2, FFFFh when larger
    DPB_MAXCLUST = 0x0D,           // (WORD) highest cluster, FFFFh when larger
    DPB_FATSECS = 0x0F,            // (WORD) sectors per FAT, 0 on FAT32
    DPB_ROOTSEC = 0x11,            // (WORD) the root's first sector, 0 on FAT32
    DPB_DEVICE = 0x13,             // (DWORD) device driver header: none
    DPB_MEDIA = 0x17,              // (BYTE)
    DPB_ACCESSED = 0x18,           // (BYTE) 0: the drive was accessed
    DPB_NEXT = 0x19,               // (DWORD) next DPB: FFFFFFFFh, none
    DPB_NEXTFREE16 = 0x1D,         // (WORD) where the search for a free cluster starts
    DPB_FREE = 0x1F,               // (WORD) free clusters, low word
    DPB_FREEHI = 0x21,             // (WORD) their high word
    DPB_EXTFLAGS = 0x23,           // (WORD) active FAT and mirroring (FAT32)
    DPB_FSINFO = 0x25,             // (WORD) FSInfo sector, FFFFh none
    DPB_BKBOOT = 0x27,             // (WORD) backup boot sector, FFFFh none
    DPB_DATASEC32 = 0x29,          // (DWORD)
    DPB_MAXCLUST32 = 0x2D,         // (DWORD)
    DPB_FATSECS32 = 0x31,          // (DWORD)
    DPB_ROOTCLUS = 0x35,           // (DWORD) 0 on FAT12/16
    DPB_NEXTFREE = 0x39,           // (DWORD)
    DPB_LEN = 0x3D,
};

uint16_t fit16(uint32_t v) { return v > 0xFFFF ? 0xFFFF : (uint16_t)v; }

}  // namespace

int dos_getextdpb(int drive, uint8_t *buf, uint16_t size) {
    if (!buf || size < 2 + DPB_LEN) return vxf::fail(DOSERR_BADLENGTH);
    drvent *e = drv_fromdos(drive);
    if (!e || e->kind != DRV_IMAGE) return vxf::fail(DOSERR_DRIVE);
    int d0 = (int)(e - dos.drives);
    ffdrive &fd = fatdrive_of(d0);
    ffvol v;
    if (int rc = ff_mount(fd, &v)) {
        if (rc == FE_BADBOOT) crit_raise(d0, CRIT_MEDIA, 0);
        return vxf::fail(rc);
    }
    uint32_t free = 0;
    if (int rc = ff_freecount(v, &free)) return vxf::fail(rc);
    const bootrec &b = v.b;
    const bool f32 = v.fatbits == 32;
    uint8_t *p = buf + 2;
    std::memset(buf, 0, 2 + DPB_LEN);
    put16(buf, DPB_LEN);
    p[DPB_DRIVE] = (uint8_t)d0;
    put16(p + DPB_SECSIZE, v.secsize);
    p[DPB_CLUSMASK] = (uint8_t)(v.spc - 1);
    p[DPB_CLUSSHIFT] = (uint8_t)(v.clustshift - v.secshift);
    put16(p + DPB_RESERVED, b.res);
    p[DPB_NFATS] = (uint8_t)v.nfats;
    put16(p + DPB_ROOTENTS, v.rootents);
    put16(p + DPB_DATASEC, fit16(v.datasec));
    put16(p + DPB_MAXCLUST, fit16(v.maxclust));
    put16(p + DPB_FATSECS, f32 ? 0 : v.fatsecs);
    put16(p + DPB_ROOTSEC, f32 ? 0 : v.rootsec);
    p[DPB_MEDIA] = b.media;
    put32(p + DPB_NEXT, 0xFFFFFFFF);
    uint32_t next = ff_incluster(v, fd.nextfree) ? fd.nextfree : 2;
    put16(p + DPB_NEXTFREE16, fit16(next));
    put16(p + DPB_FREE, free);
    put16(p + DPB_FREEHI, free >> 16);
    put16(p + DPB_EXTFLAGS, f32 ? b.extflags : 0);
    put16(p + DPB_FSINFO, f32 && v.fsinfo ? v.fsinfo : 0xFFFF);
    put16(p + DPB_BKBOOT, f32 && b.bkboot && b.records != BOOT_BKBOOT ? b.bkboot : 0xFFFF);
    put32(p + DPB_DATASEC32, v.datasec);
    put32(p + DPB_MAXCLUST32, v.maxclust);
    put32(p + DPB_FATSECS32, v.fatsecs);
    put32(p + DPB_ROOTCLUS, v.rootclus);
    put32(p + DPB_NEXTFREE, next);
    return 0;
}
