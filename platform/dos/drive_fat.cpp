// The back-end of image drives: the FAT12/FAT16 file system of the image, read through
// the FAT reader at every call (nothing kept that a sector write could make stale).
// Writing into the image is refused with "access denied" until the driver can write.
#include <cstring>

#include "platform/dos.h"
#include "platform/dos/driveops.h"
#include "platform/dos/fatreader.h"

namespace vxf {

static void fatentry(const uint8_t *ent, uint32_t slot, dentry *e) {
    memcpy(e->name.data(), ent, 11);
    if (e->name[0] == 0x05) e->name[0] = 0xE5;
    e->attr = ent[11];
    e->time = uint16_t(ent[22] | ent[23] << 8);
    e->date = uint16_t(ent[24] | ent[25] << 8);
    e->clus = uint16_t(ent[26] | ent[27] << 8);
    e->size = uint32_t(ent[28] | ent[29] << 8 | ent[30] << 16 | uint32_t(ent[31]) << 24);
    e->index = slot;
}

// Slots that a search or a lookup sees: not deleted, not long-name pieces.
static bool fatlive(const uint8_t *ent) { return ent[0] != 0xE5 && ent[11] != 0x0F; }

static int fat_root(const dpath &p, dloc *dir) {
    fatvol v;
    if (int e = fat_volume(p.d0, &v)) return e;
    dir->clus = 0;
    dir->maxclust = v.maxclust;
    return 0;
}

static int fat_enter(dloc *dir, const dentry &sub) {
    if (sub.clus < 2 || sub.clus > dir->maxclust) return DOSERR_NOPATH;   // off the data area
    dir->clus = sub.clus;
    return 0;
}

static int fat_list(const dloc &dir, uint32_t from, const listfn &fn) {
    fatvol v;
    if (int e = fat_volume(dir.d0, &v)) return e;
    return fat_slots(v, dir.clus, from, [&](const uint8_t *ent, uint32_t slot) {
        if (!fatlive(ent)) return true;
        dentry e;
        fatentry(ent, slot, &e);
        return fn(e);
    });
}

static int fat_resume(int d0, uint16_t clus, dloc *dir) {
    *dir = dloc{};
    dir->ops = &fat_drive;
    dir->d0 = d0;
    dir->clus = clus;
    return 0;
}

static int fat_open(const dloc &dir, const dname &name, int mode, hentry *h) {
    dentry e;
    if (int rc = list_lookup(dir, name, &e)) return rc;
    if (e.attr & 0x10) return DOSERR_ACCESS;
    if (mode != OPEN_READ) return DOSERR_ACCESS;
    h->d0 = dir.d0;
    h->start = e.clus;
    h->size = e.size;
    h->attr = e.attr;
    return 0;
}

static int fat_create(const dloc &, const dname &, uint16_t, hentry *) { return DOSERR_ACCESS; }

static int fat_remove(const dloc &dir, const dname &name) {
    dentry e;
    if (int rc = list_lookup(dir, name, &e)) return rc;
    return DOSERR_ACCESS;
}

static int fat_mkdir(const dloc &, const dname &) { return DOSERR_ACCESS; }

static int fat_program(const dloc &dir, const dname &name, std::string *) {
    dentry e;
    if (int rc = list_lookup(dir, name, &e)) return rc;
    return DOSERR_ACCESS;                      // only host files run
}

static int fat_read(hentry &h, uint8_t *buf, uint16_t count, uint16_t *done) {
    if (h.pos >= h.size || count == 0) return 0;
    uint32_t n = h.size - h.pos;
    if (n > count) n = count;
    fatvol v;
    if (int e = fat_volume(h.d0, &v)) return e;
    if (int e = fat_readfile(v, h.start, h.size, h.pos, buf, n)) return e;
    h.pos += n;
    *done = uint16_t(n);
    return 0;
}

static int fat_write(hentry &, const uint8_t *, uint16_t, uint16_t *) { return DOSERR_ACCESS; }

static int fat_seek(hentry &h, int whence, int32_t offset, uint32_t *pos) {
    int64_t base = whence == SEEK_FROMSTART ? 0 : whence == SEEK_FROMCUR ? h.pos : h.size;
    int64_t r = base + offset;
    if (r < 0 || r > 0xFFFFFFFF) return DOSERR_FUNCTION;
    h.pos = uint32_t(r);
    if (pos) *pos = h.pos;
    return 0;
}

static int fat_truncate(hentry &) { return DOSERR_ACCESS; }

static void fat_close(hentry &) {}

const driveops fat_drive = {
    .root = fat_root, .enter = fat_enter, .lookup = list_lookup, .list = fat_list,
    .resume = fat_resume, .open = fat_open, .create = fat_create, .remove = fat_remove,
    .mkdir = fat_mkdir, .program = fat_program, .read = fat_read, .write = fat_write,
    .seek = fat_seek, .truncate = fat_truncate, .close = fat_close,
};

} // namespace vxf
