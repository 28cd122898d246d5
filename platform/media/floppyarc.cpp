// Floppy archives (ImageDisk .IMD, Teledisk .TD0, CopyQM) read through libdsk. A floppy is
// small, so the whole disk is read at open, sector by sector in logical order, and held in
// memory; a sector the archive has no good data for keeps the error it was read with.
// Read-only: the library writes these formats by writing the whole file anew.
#include "platform/media/container.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <libdsk.h>
#include <unistd.h>
#include <vector>

struct arcdisk {
    std::vector<uint8_t> fail;     // per sector: MEDIA_OK, or the failure reading it gave
    uint32_t secsize = 512;
    int file = -1;                 // the archive, read-only: what the host calls it
};

namespace {

// What DOS would have said reading the sector from the floppy itself.
int mediafail(dsk_err_t e) {
    switch (e) {
    case DSK_ERR_DATAERR: return MEDIA_CRC;
    case DSK_ERR_NODATA:
    case DSK_ERR_NOADDR: return MEDIA_NOTFOUND;
    case DSK_ERR_SEEKFAIL: return MEDIA_SEEK;
    default: return MEDIA_READFAULT;
    }
}

int aread(disk &dk, uint64_t at, size_t n, void *buf) {
    const arcdisk *a = dk.arc;
    if (n) {
        uint64_t first = at / a->secsize, last = (at + n - 1) / a->secsize;
        for (uint64_t s = first; s <= last && s < a->fail.size(); s++)
            if (a->fail[s] != MEDIA_OK) return a->fail[s];
        std::memcpy(buf, dk.mem.data() + at, n);
    }
    return MEDIA_OK;
}

int aput(disk &, uint64_t, size_t, const void *) { return MEDIA_WRITEPROT; }
int async(disk &) { return MEDIA_OK; }
uint64_t asize(disk &dk) { return dk.mem.size(); }
uint32_t asecsize(disk &dk) { return dk.arc ? dk.arc->secsize : 512; }

void aclose(disk &dk) {
    if (!dk.arc) return;
    if (dk.arc->file >= 0) close(dk.arc->file);
    delete dk.arc;
    dk.arc = nullptr;
    dk.mem.clear();
    dk.mem.shrink_to_fit();
}

}  // namespace

extern const diskback arc_back;
const diskback arc_back = {"archive", aread, aput, async, asize, asecsize, aclose};

int arc_hostfd(const disk &dk) { return dk.arc ? dk.arc->file : -1; }

int arc_open(disk &dk, const char *path, const char *fmt, char *err, size_t errlen) {
    DSK_PDRIVER drv = nullptr;
    dsk_err_t e = dsk_open(&drv, path, fmt, nullptr);
    if (e != DSK_ERR_OK) {
        snprintf(err, errlen, "the floppy archive cannot be opened: %s", dsk_strerror(e));
        return 1;
    }
    DSK_GEOMETRY g;
    e = dsk_getgeom(drv, &g);
    uint64_t count = e == DSK_ERR_OK ? (uint64_t)g.dg_cylinders * g.dg_heads * g.dg_sectors : 0;
    // Nothing bigger than the largest floppy is taken for one (a damaged header).
    if (e != DSK_ERR_OK || !count || g.dg_secsize < 128 || g.dg_secsize > 8192 || count * g.dg_secsize > (64u << 20)) {
        snprintf(err, errlen, "the floppy archive's disk has no layout that can be read: %s",
                 e != DSK_ERR_OK ? dsk_strerror(e) : "no sectors");
        dsk_close(&drv);
        return 1;
    }
    arcdisk *a = new arcdisk;
    a->secsize = (uint32_t)g.dg_secsize;
    a->fail.assign(count, MEDIA_OK);
    std::vector<uint8_t> bytes(count * g.dg_secsize);
    for (uint64_t s = 0; s < count; s++) {
        dsk_err_t r = dsk_lread(drv, &g, bytes.data() + s * g.dg_secsize, (dsk_lsect_t)s);
        if (r != DSK_ERR_OK) a->fail[s] = (uint8_t)mediafail(r);
    }
    dsk_close(&drv);
    a->file = open(path, O_RDONLY | O_CLOEXEC);
    dk.kind = DISK_ARC;
    dk.fd = -1;
    dk.mem = std::move(bytes);
    dk.arc = a;
    dk.writable = 0;
    dk.base = 0;
    dk.length = dk.mem.size();
    dk.id = disk_newid();
    return 0;
}
