// Free disk space (36h), worked out from the medium's boot record and first FAT at the
// time of the call, as DOS does after a media change. Folder drives report the host
// file system in 32 KiB clusters.
#include "platform/dos/drives.h"
#include "platform/dos/drives_table.h"
#include "platform/dos/files_internal.h"
#include "platform/dos/imagedev.h"

#include <sys/statvfs.h>

namespace {

uint16_t folderspace(const drvent &e, uint16_t *avail, uint16_t *bps, uint16_t *total) {
    struct statvfs s;
    if (statvfs(e.path.c_str(), &s) != 0) {
        vxf::fail(DOSERR_GENERAL);
        return 0xFFFF;
    }
    const uint64_t clust = 64 * 512;
    uint64_t all = (uint64_t)s.f_blocks * s.f_frsize / clust;
    uint64_t free = (uint64_t)s.f_bavail * s.f_frsize / clust;
    *total = (uint16_t)(all > 0xFFFF ? 0xFFFF : all);
    *avail = (uint16_t)(free > *total ? *total : free);
    *bps = 512;
    return 64;
}

}  // namespace

uint16_t dos_freespace(int drive, uint16_t *avail, uint16_t *bytespersec, uint16_t *total) {
    uint16_t a0, b0, t0;
    if (!avail) avail = &a0;
    if (!bytespersec) bytespersec = &b0;
    if (!total) total = &t0;
    drvent *e = drv_fromdos(drive);
    if (!e) {
        vxf::fail(DOSERR_DRIVE);
        return 0xFFFF;
    }
    if (e->kind == DRV_FOLDER) return folderspace(*e, avail, bytespersec, total);
    int d0 = (int)(e - dos.drives);
    ffvol v;
    int rc = ff_mount(fatdrive_of(d0), &v);
    if (rc == FE_BADBOOT) {                      // the boot record cannot describe a FAT
        crit_raise(d0, CRIT_MEDIA, 0);
        return 0xFFFF;
    }
    uint32_t free = 0;
    if (!rc) rc = ff_freecount(v, &free);
    if (rc) return 0xFFFF;                       // the device failed (the handler has run)
    uint32_t clusters = v.maxclust - 1;
    *avail = (uint16_t)free;
    *bytespersec = (uint16_t)v.secsize;
    *total = (uint16_t)clusters;
    return (uint16_t)v.spc;
}
