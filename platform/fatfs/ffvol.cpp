// The volume: boot record, device access, FAT entries, chains and allocation.
#include "platform/fatfs/ffvol.h"

#include "platform/fatfs/fatent.h"

#include <cstring>

int ff_mount(ffdrive &d, ffvol *v) {
    ffvol n;
    n.drv = &d;
    n.dev = d.dev;
    n.seen = d.dev->changes();
    uint32_t ss = d.dev->secsize;
    if (ss < 512 || ss > 4096 || (ss & (ss - 1))) return FE_BADBOOT;
    std::vector<uint8_t> boot(ss);
    if (int rc = d.dev->read(0, 1, boot.data())) return fe_device(rc);
    boot_decode(boot.data(), &n.b);
    const bootrec &b = n.b;
    if (b.layout != BOOT_OK || b.secsize != ss) return FE_BADBOOT;
    n.secsize = ss;
    n.spc = b.spc;
    n.clustbytes = ss * b.spc;
    while ((1u << n.secshift) < ss) n.secshift++;
    while ((1u << n.clustshift) < n.clustbytes) n.clustshift++;
    n.fatsec = b.res;
    n.fatsecs = b.fatsecs;
    n.nfats = b.nfats;
    n.rootsec = b.rootsec;
    n.rootents = b.rootents;
    n.datasec = b.datasec;
    n.fat16 = b.fatbits == 16;
    n.maxclust = b.maxclust;
    // Never look past the medium: a boot record larger than its disk keeps what is there.
    uint32_t have = d.dev->sectors;
    if (have <= n.datasec) return FE_BADBOOT;
    uint32_t onmedium = (have - n.datasec) / n.spc + 1;
    if (n.maxclust > onmedium) n.maxclust = onmedium;
    if (n.maxclust < 2) return FE_BADBOOT;
    *v = std::move(n);
    return FE_OK;
}

int ff_refresh(ffvol &v, bool *again) {
    if (again) *again = false;
    if (v.dev->changes() == v.seen) return FE_OK;
    if (again) *again = true;
    return ff_mount(*v.drv, &v);
}

int ff_devread(ffvol &v, uint32_t lba, uint32_t n, void *buf) {
    int rc = v.dev->read(lba, n, buf);
    return rc ? fe_device(rc) : FE_OK;
}

namespace {

// 1 when every copy holds the bytes of the first one's entries, -1 when one differs or
// cannot be read.
int copiesagree(ffvol &v) {
    uint32_t used = fatent_off(v.maxclust, v.fat16) + 2;      // through the last entry
    uint32_t nsec = (used + v.secsize - 1) / v.secsize;
    std::vector<uint8_t> first(v.secsize), other(v.secsize);
    for (uint32_t i = 0; i < nsec; i++) {
        uint32_t len = i + 1 < nsec ? v.secsize : used - i * v.secsize;
        if (v.dev->read(v.fatsec + i, 1, first.data())) return -1;
        for (uint32_t copy = 1; copy < v.nfats; copy++) {
            if (v.dev->read(v.fatsec + copy * v.fatsecs + i, 1, other.data())) return -1;
            if (std::memcmp(first.data(), other.data(), len) != 0) return -1;
        }
    }
    return 1;
}

}  // namespace

int ff_devwrite(ffvol &v, uint32_t lba, uint32_t n, const void *buf) {
    if (!v.agreed) v.agreed = copiesagree(v);
    if (v.agreed < 0) return FE_DATA;
    bool current = v.dev->changes() == v.seen;
    int rc = v.dev->write(lba, n, buf);
    if (current) v.seen = v.dev->changes();       // the change is ours: the view still holds
    return rc ? fe_device(rc) : FE_OK;
}

int ff_sync(ffvol &v) {
    int rc = v.dev->sync();
    return rc ? fe_device(rc) : FE_OK;
}

namespace {

// The cached sector i of the first FAT.
int fatsector(ffvol &v, uint32_t i, std::vector<uint8_t> **out) {
    auto it = v.fat.find(i);
    if (it == v.fat.end()) {
        std::vector<uint8_t> s(v.secsize);
        if (int e = ff_devread(v, v.fatsec + i, 1, s.data())) return e;
        it = v.fat.emplace(i, std::move(s)).first;
    }
    *out = &it->second;
    return FE_OK;
}

// The byte at offset off of the first FAT.
int fatbyte(ffvol &v, uint32_t off, uint8_t **p) {
    std::vector<uint8_t> *s;
    if (int e = fatsector(v, off / v.secsize, &s)) return e;
    *p = s->data() + off % v.secsize;
    return FE_OK;
}

}  // namespace

int ff_getfat(ffvol &v, uint32_t c, uint32_t *val) {
    if (c > v.maxclust) return FE_DATA;
    uint32_t off = fatent_off(c, v.fat16);
    uint8_t *b0, *b1;
    if (int e = fatbyte(v, off, &b0)) return e;
    if (int e = fatbyte(v, off + 1, &b1)) return e;
    *val = fatent_get(c, v.fat16, *b0, *b1);
    return FE_OK;
}

int ff_setfat(ffvol &v, uint32_t c, uint32_t val) {
    if (c > v.maxclust) return FE_DATA;
    uint32_t off = fatent_off(c, v.fat16);
    uint8_t *b0, *b1;
    if (int e = fatbyte(v, off, &b0)) return e;
    if (int e = fatbyte(v, off + 1, &b1)) return e;
    fatent_put(c, v.fat16, val, b0, b1);
    v.dirty.insert(off / v.secsize);
    v.dirty.insert((off + 1) / v.secsize);
    return FE_OK;
}

int ff_flushfat(ffvol &v) {
    for (uint32_t i : v.dirty) {
        const std::vector<uint8_t> &s = v.fat[i];
        for (uint32_t copy = 0; copy < v.nfats; copy++)
            if (int e = ff_devwrite(v, v.fatsec + copy * v.fatsecs + i, 1, s.data())) return e;
    }
    v.dirty.clear();
    return FE_OK;
}

void ff_dropfat(ffvol &v) {
    v.fat.clear();
    v.dirty.clear();
}

int ffchain::start(uint32_t first) {
    if (!ff_incluster(*v, first)) return FE_DATA;
    seen.assign(seen.size(), 0);
    seen[first >> 3] |= (uint8_t)(1u << (first & 7));
    cur = first;
    return FE_OK;
}

int ffchain::next(uint32_t *c) {
    uint32_t val;
    if (int e = ff_getfat(*v, cur, &val)) return e;
    if (fatent_end(val, v->fat16)) {
        *c = 0;
        return FE_OK;
    }
    if (!ff_incluster(*v, val)) return FE_DATA;    // free, reserved, bad or off the disk
    uint8_t bit = (uint8_t)(1u << (val & 7));
    if (seen[val >> 3] & bit) return FE_DATA;      // a loop
    seen[val >> 3] |= bit;
    cur = *c = val;
    return FE_OK;
}

int ff_alloc(ffvol &v, uint32_t *c) {
    *c = 0;
    uint32_t count = v.maxclust - 1;
    uint32_t from = v.drv->nextfree;
    if (!ff_incluster(v, from)) from = 2;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t k = 2 + (from - 2 + i) % count;
        uint32_t val;
        if (int e = ff_getfat(v, k, &val)) return e;
        if (val != 0 || v.drv->reserved.count(k)) continue;
        v.drv->reserved.insert(k);
        v.drv->nextfree = k + 1 <= v.maxclust ? k + 1 : 2;
        *c = k;
        return FE_OK;
    }
    return FE_OK;
}

void ff_release(ffvol &v, uint32_t c) { v.drv->reserved.erase(c); }

int ff_freechain(ffvol &v, uint32_t first, uint32_t limit) {
    ffchain w(v);
    if (w.start(first)) return FE_OK;              // nothing of the disk to free
    for (uint32_t c = first, n = 0; c && n < limit; n++) {
        uint32_t next = 0;
        int e = w.next(&next);
        if (int e2 = ff_setfat(v, c, 0)) return e2;
        if (e == FE_DATA) break;
        if (e) return e;
        c = next;
    }
    return FE_OK;
}

int ff_freecount(ffvol &v, uint32_t *n, uint32_t enough) {
    uint32_t free = 0;
    for (uint32_t c = 2; c <= v.maxclust && free < enough; c++) {
        uint32_t val;
        if (int e = ff_getfat(v, c, &val)) return e;
        if (val == 0 && !v.drv->reserved.count(c)) free++;
    }
    *n = free;
    return FE_OK;
}
