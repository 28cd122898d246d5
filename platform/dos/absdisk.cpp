// Absolute disk access, INT 25h and 26h, in the classic and the large-partition form, and
// DOS 7.1's extended form (21h 7305h), the only one a FAT32 drive answers. Errors come
// back with the critical-error codes (7305h: as DOS errors); no INT 24h is raised here.
#include "platform/dos/drives.h"
#include "platform/dos/drives_table.h"
#include "platform/dos/files_internal.h"
#include "platform/memory.h"

namespace {

// Drives of 32 MiB or more refuse the 16-bit form, as DOS 4 and later do.
constexpr uint64_t bigdrive = 32ull * 1024 * 1024;

int classic(int drive, uint16_t count, uint16_t sector, void *buf, uint8_t *al, int writing) {
    drvent *e = drv_get(drive);
    int rc;
    if (!e || e->kind != DRV_IMAGE) rc = MEDIA_UNIT;
    else if ((uint64_t)e->nsectors * e->secsize >= bigdrive || e->fat32) rc = MEDIA_BADMEDIA;
    else if (writing) rc = drv_write(drive, sector, count, buf);
    else rc = drv_readent(e, sector, count, buf);
    if (al) *al = rc ? (uint8_t)media_crit(rc) : 0;
    return rc ? 1 : 0;
}

// The 10-byte packet's transfer: MEDIA_OK or a media failure.
int packet(int drive, const uint8_t *pk, int writing) {
    drvent *e = drv_get(drive);
    int rc;
    if (!e || e->kind != DRV_IMAGE) rc = MEDIA_UNIT;
    else if (!pk) rc = MEDIA_LENGTH;
    else {
        uint32_t sector = pk[0] | pk[1] << 8 | pk[2] << 16 | (uint32_t)pk[3] << 24;
        uint16_t count = (uint16_t)(pk[4] | pk[5] << 8);
        uint16_t off = (uint16_t)(pk[6] | pk[7] << 8), seg = (uint16_t)(pk[8] | pk[9] << 8);
        uint32_t linear = (uint32_t)seg * 16 + off;
        uint64_t bytes = (uint64_t)count * e->secsize;
        if (linear + bytes > 0x100000) rc = MEDIA_GENERAL;   // the buffer leaves the map
        else if (writing) rc = drv_write(drive, sector, count, mem_ptr(seg, off));
        else rc = drv_readent(e, sector, count, mem_ptr(seg, off));
    }
    return rc;
}

// INT 25h/26h with the packet: refused on FAT32, as DOS 7.1 refuses it there.
int big(int drive, const uint8_t *pk, uint8_t *al, int writing) {
    drvent *e = drv_get(drive);
    int rc = e && e->kind == DRV_IMAGE && e->fat32 ? MEDIA_BADMEDIA : packet(drive, pk, writing);
    if (al) *al = rc ? (uint8_t)media_crit(rc) : 0;
    return rc ? 1 : 0;
}

}  // namespace

int dos_absread(int drive, uint16_t count, uint16_t sector, void *buf, uint8_t *al) {
    return classic(drive, count, sector, buf, al, 0);
}

int dos_abswrite(int drive, uint16_t count, uint16_t sector, const void *buf, uint8_t *al) {
    return classic(drive, count, sector, const_cast<void *>(buf), al, 1);
}

int dos_absreadbig(int drive, const uint8_t *packet, uint8_t *al) {
    return big(drive, packet, al, 0);
}

int dos_abswritebig(int drive, const uint8_t *packet, uint8_t *al) {
    return big(drive, packet, al, 1);
}

int dos_absdiskext(int drive, const uint8_t *pk, uint16_t flags) {
    // Bit 0 says write; bits 13-14 what is written (other, FAT, directory, file data),
    // which only a disk cache would use; no other bit has a meaning.
    if (flags & ~(ABSX_WRITE | ABSX_KIND)) return vxf::fail(DOSERR_FUNCTION);
    drvent *e = drv_fromdos(drive);
    if (!e) return vxf::fail(DOSERR_DRIVE);
    int rc = packet((int)(e - dos.drives), pk, flags & ABSX_WRITE);
    if (rc == MEDIA_UNIT) return vxf::fail(DOSERR_DRIVE);
    return rc ? vxf::fail(DOSERR_DEVICE + media_crit(rc)) : 0;
}

uint32_t dos_mediumsectors(int drive) {
    const drvent *e = drv_get(drive);
    if (!e || e->kind != DRV_IMAGE || !e->secsize) return 0;
    uint64_t n = e->dk.length / e->secsize;
    if (n > e->nsectors) n = e->nsectors;
    return (uint32_t)n;
}
