// Free disk space (36h), worked out from the medium's boot record and first FAT at the
// time of the call, as DOS does after a media change. Folder drives report the host
// file system in 32 KiB clusters.
#include "platform/dos/drives.h"
#include "platform/dos/drives_table.h"

#include <sys/statvfs.h>
#include <vector>

namespace {

uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t *p) { return le16(p) | (uint32_t)le16(p + 2) << 16; }

uint16_t folderspace(const drvent &e, uint16_t *avail, uint16_t *bps, uint16_t *total) {
    struct statvfs s;
    if (statvfs(e.path.c_str(), &s) != 0) {
        dos_seterror(DOSERR_GENERAL);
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
        dos_seterror(DOSERR_DRIVE);
        return 0xFFFF;
    }
    if (e->kind == DRV_FOLDER) return folderspace(*e, avail, bytespersec, total);
    int d0 = (int)(e - dos.drives);
    uint16_t ss = e->secsize;
    std::vector<uint8_t> boot(ss);
    if (int rc = drv_read(d0, 0, 1, boot.data())) {
        crit_raise(d0, rc - 1, 0);
        return 0xFFFF;
    }
    const uint8_t *b = boot.data();
    uint32_t bps = le16(b + 0x0B), spc = b[0x0D], res = le16(b + 0x0E), nfats = b[0x10];
    uint32_t rootents = le16(b + 0x11), fatsecs = le16(b + 0x16);
    uint32_t sectors = le16(b + 0x13) ? le16(b + 0x13) : le32(b + 0x20);
    uint32_t rootsecs = (rootents * 32 + bps - 1) / (bps ? bps : 1);
    uint64_t datastart = (uint64_t)res + (uint64_t)nfats * fatsecs + rootsecs;
    uint32_t clusters = 0;
    bool ok = bpb_usable(b) && bps == ss && datastart < sectors;
    if (ok) clusters = (uint32_t)((sectors - datastart) / spc);
    ok = ok && clusters > 0 && clusters < 65525;
    bool fat12 = clusters < 4085;
    uint64_t need = fat12 ? ((uint64_t)clusters + 2) * 3 / 2 + 1 : ((uint64_t)clusters + 2) * 2;
    ok = ok && need <= (uint64_t)fatsecs * bps + (fat12 ? 1 : 0);
    if (!ok) {                                   // the boot record cannot describe a FAT
        crit_raise(d0, CRIT_MEDIA, 0);
        return 0xFFFF;
    }
    uint32_t nsec = (uint32_t)((need + bps - 1) / bps);
    std::vector<uint8_t> fat((size_t)nsec * bps + 1, 0);
    if (int rc = drv_read(d0, res, nsec, fat.data())) {
        crit_raise(d0, rc - 1, 0);
        return 0xFFFF;
    }
    uint32_t free = 0;
    for (uint32_t c = 2; c < clusters + 2; c++) {
        uint32_t v;
        if (fat12) {
            v = le16(&fat[c * 3 / 2]);
            v = c & 1 ? v >> 4 : v & 0xFFF;
        } else {
            v = le16(&fat[c * 2]);
        }
        if (v == 0) free++;
    }
    *avail = (uint16_t)free;
    *bytespersec = (uint16_t)bps;
    *total = (uint16_t)clusters;
    return (uint16_t)spc;
}
