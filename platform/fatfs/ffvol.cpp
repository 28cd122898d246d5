// The volume: boot record, device access, FAT entries, chains and allocation.
#include "platform/fatfs/ffvol.h"

#include <algorithm>
#include <cstring>

#include "platform/fatfs/fatent.h"
#include "platform/fatfs/fatdir.h"

bool ffseen::has(uint32_t c) const {
    if (!bits.empty()) return c < nclust && (bits[c >> 3] >> (c & 7) & 1);
    for (uint32_t i = 0; i < nfew; i++)
        if (few[i] == c) return true;
    return false;
}

void ffseen::add(uint32_t c) {
    if (bits.empty() && nfew < sizeof few / sizeof few[0]) {
        few[nfew++] = c;
        return;
    }
    if (bits.empty()) {
        bits.assign(nclust / 8 + 1, 0);
        for (uint32_t i = 0; i < nfew; i++) bits[few[i] >> 3] |= (uint8_t)(1u << (few[i] & 7));
    }
    if (c < nclust) bits[c >> 3] |= (uint8_t)(1u << (c & 7));
}

uint32_t ff_entclus(const ffvol &v, const uint8_t *ent) {
    uint32_t c = get16(ent + DIR_CLUS);
    return v.fatbits == 32 ? c | (uint32_t)get16(ent + DIR_CLUSHI) << 16 : c;
}

void ff_setclus(const ffvol &v, uint8_t *ent, uint32_t c) {
    put16(ent + DIR_CLUS, c);
    if (v.fatbits == 32) put16(ent + DIR_CLUSHI, c >> 16);
}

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
    n.rootents = b.fat32 ? 0 : b.rootents;
    n.datasec = b.datasec;
    n.fatbits = b.fatbits;
    n.maxclust = b.maxclust;
    if (b.fat32) {
        n.rootclus = b.rootclus;
        // With mirroring off only the active copy is the FAT; one past the copies is no
        // FAT at all, and the first is taken.
        uint32_t active = b.extflags & EXT_ACTIVE;
        if ((b.extflags & EXT_NOMIRROR) && active < b.nfats) {
            n.mirror = 0;
            n.fatsec = b.res + active * b.fatsecs;
        }
        if (b.records != BOOT_FSINFO && b.fsinfo != 0 && b.fsinfo != 0xFFFF) n.fsinfo = b.fsinfo;
    }
    // Never look past the medium: a boot record larger than its disk keeps what is there.
    uint32_t have = d.dev->sectors;
    if (have <= n.datasec) return FE_BADBOOT;
    uint32_t onmedium = (have - n.datasec) / n.spc + 1;
    if (n.maxclust > onmedium) n.maxclust = onmedium;
    if (n.maxclust < 2) return FE_BADBOOT;
    if (n.rootclus && !ff_incluster(n, n.rootclus)) return FE_BADBOOT;
    // The allocator starts where FSInfo says the free clusters are, once per drive.
    if (n.fsinfo && !d.hinted) {
        d.hinted = 1;
        if (!d.dev->read(n.fsinfo, 1, boot.data()) && get32(&boot[FSI_LEADSIG]) == FSI_LEAD &&
            get32(&boot[FSI_STRUCSIG]) == FSI_STRUC && ff_incluster(n, get32(&boot[FSI_NEXTFREE])))
            d.nextfree = get32(&boot[FSI_NEXTFREE]);
    }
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
// cannot be read. With mirroring off the other copies are not the FAT: nothing to agree.
// Read in runs of sectors: a FAT32 copy is megabytes long.
int copiesagree(ffvol &v) {
    if (!v.mirror) return 1;
    uint32_t used = fatent_off(v.maxclust, v.fatbits) + (v.fatbits == 32 ? 4 : 2);
    uint32_t nsec = (used + v.secsize - 1) / v.secsize;
    constexpr uint32_t RUN = 64;
    std::vector<uint8_t> first((size_t)RUN * v.secsize), other(first.size());
    for (uint32_t i = 0; i < nsec; i += RUN) {
        uint32_t k = std::min(RUN, nsec - i);
        uint64_t len = std::min<uint64_t>((uint64_t)k * v.secsize, used - (uint64_t)i * v.secsize);
        if (v.dev->read(v.fatsec + i, k, first.data())) return -1;
        for (uint32_t copy = 1; copy < v.nfats; copy++) {
            if (v.dev->read(v.fatsec + copy * v.fatsecs + i, k, other.data())) return -1;
            if (std::memcmp(first.data(), other.data(), len) != 0) return -1;
        }
    }
    return 1;
}

}  // namespace

int ff_devwrite(ffvol &v, uint32_t lba, uint32_t n, const void *buf) {
    if (!v.agreed) v.agreed = v.drv->agreedat == v.dev->changes() ? 1 : copiesagree(v);
    if (v.agreed < 0) return FE_DATA;
    bool current = v.dev->changes() == v.seen;
    bool alike = v.drv->agreedat == v.dev->changes() || current;
    int rc = v.dev->write(lba, n, buf);
    if (current) v.seen = v.dev->changes();       // the change is ours: the view still holds
    v.drv->agreedat = !rc && alike ? v.dev->changes() : 0;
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
    uint32_t off = fatent_off(c, v.fatbits);
    uint8_t *b0, *b1;
    if (int e = fatbyte(v, off, &b0)) return e;
    if (v.fatbits == 32) {                          // four bytes of one sector
        *val = fatent_get32(b0);
        return FE_OK;
    }
    if (int e = fatbyte(v, off + 1, &b1)) return e;
    *val = fatent_get(c, v.fatbits, *b0, *b1);
    return FE_OK;
}

int ff_setfat(ffvol &v, uint32_t c, uint32_t val) {
    if (c > v.maxclust) return FE_DATA;
    uint32_t off = fatent_off(c, v.fatbits), was;
    uint8_t *b0, *b1;
    if (int e = fatbyte(v, off, &b0)) return e;
    if (v.fatbits == 32) {
        was = fatent_get32(b0);
        fatent_put32(b0, val);
        val &= FAT32_MASK;
    } else {
        if (int e = fatbyte(v, off + 1, &b1)) return e;
        was = fatent_get(c, v.fatbits, *b0, *b1);
        fatent_put(c, v.fatbits, val, b0, b1);
        v.dirty.insert((off + 1) / v.secsize);
    }
    v.dirty.insert(off / v.secsize);
    if (c >= 2) v.freedelta += (val == 0) - (was == 0);   // entries 0 and 1 are no clusters
    return FE_OK;
}

namespace {

// FSInfo after a flush: the free count moved by what the flush changed, the hint at
// where the allocator will look next. A record without its signatures is not ours to
// write; a count that was not right (more than the clusters) or would leave the range
// becomes unknown.
int putfsinfo(ffvol &v) {
    std::vector<uint8_t> s(v.secsize);
    if (int e = ff_devread(v, v.fsinfo, 1, s.data())) return e;
    if (get32(&s[FSI_LEADSIG]) != FSI_LEAD || get32(&s[FSI_STRUCSIG]) != FSI_STRUC ||
        get32(&s[FSI_TRAILSIG]) != FSI_TRAIL)
        return FE_OK;
    uint32_t was = get32(&s[FSI_FREE]), hint = get32(&s[FSI_NEXTFREE]);
    uint32_t clusters = v.maxclust - 1, free = FSI_UNKNOWN;
    int64_t now = (int64_t)was + v.freedelta;
    if (was <= clusters && now >= 0 && now <= clusters) free = (uint32_t)now;
    uint32_t next = ff_incluster(v, v.drv->nextfree) ? v.drv->nextfree : hint;
    v.freedelta = 0;
    if (free == was && next == hint) return FE_OK;
    put32(&s[FSI_FREE], free);
    put32(&s[FSI_NEXTFREE], next);
    return ff_devwrite(v, v.fsinfo, 1, s.data());
}

}  // namespace

int ff_flushfat(ffvol &v) {
    uint32_t copies = v.mirror ? v.nfats : 1;     // fatsec is the first copy, or the active
    for (uint32_t i : v.dirty) {
        const std::vector<uint8_t> &s = v.fat[i];
        for (uint32_t copy = 0; copy < copies; copy++)
            if (int e = ff_devwrite(v, v.fatsec + copy * v.fatsecs + i, 1, s.data())) return e;
    }
    bool changed = !v.dirty.empty();
    v.dirty.clear();
    if (changed && v.fsinfo) return putfsinfo(v);
    return FE_OK;
}

void ff_dropfat(ffvol &v) {
    v.fat.clear();
    v.dirty.clear();
    v.freedelta = 0;
}

int ffchain::start(uint32_t first) {
    if (!ff_incluster(*v, first)) return FE_DATA;
    seen.clear();
    seen.add(first);
    cur = first;
    return FE_OK;
}

int ffchain::next(uint32_t *c) {
    uint32_t val;
    if (int e = ff_getfat(*v, cur, &val)) return e;
    if (fatent_end(val, v->fatbits)) {
        *c = 0;
        return FE_OK;
    }
    if (!ff_incluster(*v, val)) return FE_DATA;    // free, reserved, bad or off the disk
    if (seen.has(val)) return FE_DATA;             // a loop
    seen.add(val);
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

namespace {

// FAT32's count, from runs of FAT sectors read at once (a million entries and more); a
// sector the view holds (changed, perhaps) is taken from the view.
int freecount32(ffvol &v, uint32_t *n, uint32_t enough) {
    constexpr uint32_t RUN = 64;
    const uint32_t per = v.secsize / 4, last = (v.maxclust * 4) / v.secsize;
    std::vector<uint8_t> buf((size_t)RUN * v.secsize);
    uint32_t free = 0;
    for (uint32_t s0 = 0; s0 <= last && free < enough; s0 += RUN) {
        uint32_t k = std::min(RUN, last + 1 - s0);
        if (int e = ff_devread(v, v.fatsec + s0, k, buf.data())) return e;
        for (uint32_t j = 0; j < k; j++) {
            auto it = v.fat.find(s0 + j);
            const uint8_t *sec = it != v.fat.end() ? it->second.data() : &buf[(size_t)j * v.secsize];
            for (uint32_t i = 0; i < per; i++) {
                uint32_t c = (s0 + j) * per + i;
                if (c < 2 || c > v.maxclust) continue;
                if (fatent_get32(sec + i * 4) == 0 && !v.drv->reserved.count(c)) free++;
            }
        }
    }
    *n = std::min(free, enough);
    return FE_OK;
}

}  // namespace

int ff_freecount(ffvol &v, uint32_t *n, uint32_t enough) {
    if (v.fatbits == 32) return freecount32(v, n, enough);
    uint32_t free = 0;
    for (uint32_t c = 2; c <= v.maxclust && free < enough; c++) {
        uint32_t val;
        if (int e = ff_getfat(v, c, &val)) return e;
        if (val == 0 && !v.drv->reserved.count(c)) free++;
    }
    *n = free;
    return FE_OK;
}
