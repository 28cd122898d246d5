// Free disk space (36h, and 7303h in 32 bits), worked out from the medium's boot record
// and first FAT at the time of the call, as DOS does after a media change. Folder drives
// report the host file system in 32 KiB clusters.
#include "platform/dos/drives.h"
#include "platform/dos/drives_table.h"
#include "platform/dos/files_internal.h"
#include "platform/dos/imagedev.h"

#include <sys/statvfs.h>

namespace {

struct dosspace {
    uint32_t spc, bps, avail, total;
    int fat32;
};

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

// The drive's space in 32 bits; 0, or 0xFFFF with the error set (or the handler run).
int space(int drive, dosspace *sp) {
    *sp = dosspace{};
    drvent *e = drv_fromdos(drive);
    if (!e) {
        vxf::fail(DOSERR_DRIVE);
        return 0xFFFF;
    }
    if (e->kind == DRV_FOLDER) {
        uint16_t avail, bps, total;
        uint16_t spc = folderspace(*e, &avail, &bps, &total);
        if (spc == 0xFFFF) return 0xFFFF;
        *sp = dosspace{spc, bps, avail, total, 0};
        return 0;
    }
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
    *sp = dosspace{v.spc, v.secsize, free, v.maxclust - 1, v.fatbits == 32};
    return 0;
}

}  // namespace

uint16_t dos_freespace(int drive, uint16_t *avail, uint16_t *bytespersec, uint16_t *total) {
    uint16_t a0, b0, t0;
    if (!avail) avail = &a0;
    if (!bytespersec) bytespersec = &b0;
    if (!total) total = &t0;
    dosspace sp;
    if (space(drive, &sp)) return 0xFFFF;
    // A FAT32 drive is shown as at most 2 GB: clusters of up to 32 KiB, at most 65535 of
    // them, so that a program that multiplies the 16-bit values gets no wrapped size.
    if (sp.fat32) {
        while (sp.total > 0xFFFF && (uint64_t)sp.spc * sp.bps < 32768) {
            sp.spc *= 2;
            sp.total /= 2;
            sp.avail /= 2;
        }
        if (sp.total > 0xFFFF) sp.total = 0xFFFF;
        if (sp.avail > sp.total) sp.avail = sp.total;
    }
    *avail = (uint16_t)sp.avail;
    *bytespersec = (uint16_t)sp.bps;
    *total = (uint16_t)sp.total;
    return (uint16_t)sp.spc;
}

int dos_freespace_ext(const char *root, dosfreeext *out) {
    *out = dosfreeext{};
    int drive = 0;                               // "C:\" or "C:"; "" or "\\" the default
    if (root && root[0] && root[1] == ':') {
        char c = root[0];
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') {
            dos_seterror(DOSERR_DRIVE);
            return DOSERR_DRIVE;
        }
        drive = c - 'A' + 1;
    }
    dosspace sp;
    if (space(drive, &sp)) {
        doserror e;
        dos_exterror(&e);
        return e.code ? (int)e.code : (int)DOSERR_GENERAL;
    }
    out->spc = sp.spc;
    out->bps = sp.bps;
    out->avail = out->availunits = sp.avail;
    out->total = out->totalunits = sp.total;
    out->availsecs = sp.avail * sp.spc;
    out->totalsecs = sp.total * sp.spc;
    return 0;
}
