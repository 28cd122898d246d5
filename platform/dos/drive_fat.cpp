// The back-end of image drives: the FAT12, FAT16 or FAT32 file system of the image, through the
// FAT driver. Directories are read anew at every call (nothing kept that a sector write
// could make stale); an open file keeps its place in the chain only while the drive
// reports no write since.
#include <cstring>
#include <ctime>

#include "platform/dos.h"
#include "platform/dos/driveops.h"
#include "platform/dos/drives.h"
#include "platform/dos/imagedev.h"
#include "platform/fatfs/fatdir.h"
#include "platform/fatfs/fatfile.h"
#include "platform/media/endian.h"

namespace vxf {

static void fatentry(const ffvol &v, const uint8_t *ent, uint32_t slot, dentry *e) {
    memcpy(e->name.data(), ent + DIR_NAME, 11);
    if (e->name[0] == DIR_E5NAME) e->name[0] = DIR_DELETED;
    e->attr = ent[DIR_ATTR];
    e->time = get16(ent + DIR_TIME);
    e->date = get16(ent + DIR_DATE);
    e->clus = ff_entclus(v, ent);
    e->size = get32(ent + DIR_SIZE);
    e->index = slot;
}

// Slots that a search or a lookup sees: not deleted, not long-name pieces.
static bool fatlive(const uint8_t *ent) { return ent[DIR_NAME] != DIR_DELETED && ent[DIR_ATTR] != ATTR_LONGNAME; }

// The host clock in DOS form, for the entries the driver writes.
static dostime now() {
    dostime t;
    host_dostime((int64_t)time(nullptr), &t.time, &t.date);
    return t;
}

static int fat_root(const dpath &p, dloc *dir) {
    ffvol v;
    if (int e = ff_mount(fatdrive_of(p.d0), &v)) return e;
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
    ffvol v;
    if (int e = ff_mount(fatdrive_of(dir.d0), &v)) return e;
    return ff_slots(v, dir.clus, from, false, [&](const uint8_t *ent, const ffslot &s) {
        if (!fatlive(ent)) return true;
        dentry e;
        fatentry(v, ent, s.index, &e);
        return fn(e);
    });
}

static int fat_resume(int d0, uint32_t clus, dloc *dir) {
    *dir = dloc{};
    dir->ops = &fat_drive;
    dir->d0 = d0;
    dir->clus = clus;
    return 0;
}

// A handle entry for an open file of the driver.
static void fathandle(int d0, const std::shared_ptr<fffile> &f, int mode, hentry *h) {
    h->d0 = d0;
    h->mode = mode;
    h->start = f->disk;
    h->size = f->size;
    h->pos = 0;
    h->attr = f->attr;
    h->fat = f;
}

// A call that writes holds the drive: one flush of the device at its end (drv_hold).
template <class F> static int flushed(int d0, F call) {
    drv_hold(d0);
    int e = call();
    int rc = drv_release(d0);
    if (rc && !e) {
        crit_raise(d0, media_crit(rc), 1);
        e = fe_device(rc);
    }
    return e;
}

static int fat_open(const dloc &dir, const dname &name, int mode, hentry *h) {
    if (name_isdots(name.dos)) return DOSERR_NOFILE;
    auto f = std::make_shared<fffile>();
    static const int modes[] = {FF_READ, FF_WRITE, FF_RDWR};
    if (int e = ff_open(fatdrive_of(dir.d0), dir.clus, name.dos.data(), modes[mode], f.get()))
        return e;
    fathandle(dir.d0, f, mode, h);
    return 0;
}

static int fat_create(const dloc &dir, const dname &name, uint16_t attr, hentry *h) {
    if (name_isdots(name.dos)) return DOSERR_ACCESS;
    auto f = std::make_shared<fffile>();
    if (int e = flushed(dir.d0, [&] {
            return ff_create(fatdrive_of(dir.d0), dir.clus, name.dos.data(), (uint8_t)attr, now(), f.get());
        }))
        return e;
    fathandle(dir.d0, f, OPEN_RDWR, h);
    return 0;
}

static int fat_remove(const dloc &dir, const dname &name) {
    if (name_isdots(name.dos)) return DOSERR_NOFILE;
    return flushed(dir.d0, [&] { return ff_remove(fatdrive_of(dir.d0), dir.clus, name.dos.data()); });
}

static int fat_mkdir(const dloc &dir, const dname &name) {
    if (name_isdots(name.dos)) return DOSERR_ACCESS;
    return flushed(dir.d0, [&] { return ff_mkdir(fatdrive_of(dir.d0), dir.clus, name.dos.data(), now()); });
}

static int fat_program(const dloc &dir, const dname &name, std::string *) {
    dentry e;
    if (int rc = list_lookup(dir, name, &e)) return rc;
    return DOSERR_ACCESS;                      // only host files run
}

static int fat_read(hentry &h, uint8_t *buf, uint16_t count, uint16_t *done) {
    fffile &f = *h.fat;
    f.pos = h.pos;
    uint32_t n = 0;
    int e = ff_read(f, buf, count, &n);
    h.pos = f.pos;
    *done = uint16_t(n);
    return e;
}

static int fat_write(hentry &h, const uint8_t *buf, uint16_t count, uint16_t *done) {
    fffile &f = *h.fat;
    f.pos = h.pos;
    uint32_t n = 0;
    int e = ff_write(f, buf, count, &n);
    h.pos = f.pos;
    h.size = f.size;
    *done = uint16_t(n);
    return e;
}

static int fat_seek(hentry &h, int whence, int32_t offset, uint32_t *pos) {
    int64_t base = whence == SEEK_FROMSTART ? 0 : whence == SEEK_FROMCUR ? h.pos : h.size;
    int64_t r = base + offset;
    if (r < 0 || r > 0xFFFFFFFF) return DOSERR_FUNCTION;
    h.pos = uint32_t(r);
    if (pos) *pos = h.pos;
    return 0;
}

static int fat_truncate(hentry &h) {
    uint16_t done;
    return fat_write(h, nullptr, 0, &done);
}

static int fat_close(hentry &h) {
    if (!h.fat) return 0;
    dostime t = now();
    if (h.timeset) t.date = h.tdate, t.time = h.ttime;
    int e = flushed(h.d0, [&] { return ff_close(*h.fat, t); });
    h.fat.reset();
    return e;
}

// The entry is rewritten at close even when nothing was written.
static int fat_settime(hentry &h) {
    if (!h.fat || h.mode == OPEN_READ) return DOSERR_ACCESS;
    h.fat->written = 1;
    return 0;
}

const driveops fat_drive = {
    .root = fat_root, .enter = fat_enter, .lookup = list_lookup, .list = fat_list,
    .resume = fat_resume, .open = fat_open, .create = fat_create, .remove = fat_remove,
    .mkdir = fat_mkdir, .program = fat_program, .read = fat_read, .write = fat_write,
    .seek = fat_seek, .truncate = fat_truncate, .close = fat_close, .settime = fat_settime,
};

} // namespace vxf
