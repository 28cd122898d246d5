// File I/O of the driver: the chain of an open file, reads and writes in runs of
// adjacent clusters, allocation, the length, and the ordered commit at close.
#include "platform/fatfs/fatfile.h"

#include <algorithm>
#include <cstring>

#include "platform/fatfs/fatent.h"
#include "platform/media/endian.h"

namespace {

uint32_t clusters(const ffvol &v, uint64_t bytes) {
    return (uint32_t)((bytes + v.clustbytes - 1) / v.clustbytes);
}

// The clusters of a chain that a file of that size may free: past them a damaged chain
// runs into clusters of other files. A file of no bytes owns one, if it has any.
uint32_t owned(const ffvol &v, uint32_t size) { return size ? clusters(v, size) : 1; }

// Brings the view up to date; what was walked of the chain is walked again. A boot
// record changed under an open file (another layout) ends the file for good.
int fresh(fffile &f) {
    if (f.lost) return FE_DATA;
    if (f.v.dev->changes() == f.v.seen) return FE_OK;
    const ffvol &v = f.v;
    uint32_t was[] = {v.secsize, v.spc, v.fatsec, v.datasec, v.maxclust, (uint32_t)v.fatbits};
    if (int e = ff_refresh(f.v)) return e;
    f.walked.clear();
    f.seen = ffseen(f.v.maxclust);
    uint32_t now[] = {v.secsize, v.spc, v.fatsec, v.datasec, v.maxclust, (uint32_t)v.fatbits};
    if (std::memcmp(was, now, sizeof was) == 0) return FE_OK;
    f.lost = 1;
    return FE_DATA;
}

bool marked(const fffile &f, uint32_t c) { return f.seen.has(c); }
void mark(fffile &f, uint32_t c) { f.seen.add(c); }

// The file's i-th cluster. The walk goes ahead of i (up to WALKAHEAD clusters, as far as
// the chain is sound), so that reading a file in order reads its FAT sectors in a few
// bursts instead of between its data sectors.
constexpr uint32_t WALKAHEAD = 1024;
int clusterat(fffile &f, uint32_t i, uint32_t *c) {
    if (i >= f.keep) {
        if (i - f.keep >= f.added.size()) return FE_DATA;
        *c = f.added[i - f.keep];
        return FE_OK;
    }
    if (f.walked.size() <= i) {
        uint32_t target = std::min(f.keep, i + WALKAHEAD);
        while (f.walked.size() < target) {
            uint32_t n;
            int e = FE_OK;
            if (f.walked.empty()) {
                n = f.disk;
            } else {
                e = ff_getfat(f.v, f.walked.back(), &n);
                if (!e && fatent_end(n, f.v.fatbits)) e = FE_DATA;   // ends before the file does
            }
            if (!e && (!ff_incluster(f.v, n) || marked(f, n))) e = FE_DATA;
            if (e) {
                if (f.walked.size() > i) break;         // damage past what is asked for
                return e;
            }
            mark(f, n);
            f.walked.push_back(n);
        }
    }
    *c = f.walked[i];
    return FE_OK;
}

// Bytes of the file's range [pos, pos + n) in runs of adjacent clusters: calls
// fn(lba of the run's first sector, byte offset in it, bytes, offset within the range).
template <class F> int eachrun(fffile &f, uint32_t pos, uint32_t n, F fn) {
    // Sizes are powers of two: shifts and masks, not divisions, on this hot path.
    const uint32_t cb = f.v.clustbytes, cs = f.v.clustshift, ss = f.v.secshift;
    uint32_t done = 0;
    while (done < n) {
        uint32_t p = pos + done, i = p >> cs, within = p & (cb - 1), c;
        if (int e = clusterat(f, i, &c)) return e;
        uint64_t run = cb - within;
        for (uint32_t k = 1, c2; run < n - done; k++) {
            if (clusterat(f, i + k, &c2) || c2 != c + k) break;
            run += cb;
        }
        uint32_t len = (uint32_t)std::min<uint64_t>(run, n - done);
        uint32_t lba = ff_clustlba(f.v, c) + (within >> ss);
        if (int e = fn(lba, within & (f.v.secsize - 1), len, done)) return e;
        done += len;
    }
    return FE_OK;
}

int readrun(ffvol &v, uint32_t lba, uint32_t off, uint32_t len, uint8_t *out) {
    const uint32_t ss = v.secsize;
    std::vector<uint8_t> sec;
    while (len) {
        if (off == 0 && len >= ss) {
            uint32_t k = len >> v.secshift;
            if (int e = ff_devread(v, lba, k, out)) return e;
            lba += k;
            out += (size_t)k * ss;
            len -= k * ss;
            continue;
        }
        sec.resize(ss);
        if (int e = ff_devread(v, lba, 1, sec.data())) return e;
        uint32_t part = std::min(ss - off, len);
        std::memcpy(out, sec.data() + off, part);
        out += part;
        len -= part;
        lba++;
        off = 0;
    }
    return FE_OK;
}

// Writes len bytes (zeros when data is null) at byte off of sector lba; the sector
// starts at byte filepos of the file. In a sector written in part, the bytes before
// 'keepto' (the old end of the file) stay, the others become zeros: a file never shows
// what its clusters held before.
int writerun(ffvol &v, uint32_t lba, uint32_t off, uint32_t len, const uint8_t *data,
             uint64_t filepos, uint64_t keepto) {
    const uint32_t ss = v.secsize;
    std::vector<uint8_t> sec, zeros;
    while (len) {
        if (off == 0 && len >= ss) {
            uint32_t k = len >> v.secshift;
            const uint8_t *src = data;
            if (!data) {
                k = std::min<uint32_t>(k, 64);
                zeros.assign((size_t)k * ss, 0);
                src = zeros.data();
            }
            if (int e = ff_devwrite(v, lba, k, src)) return e;
            lba += k;
            if (data) data += (size_t)k * ss;
            len -= k * ss;
            filepos += (uint64_t)k * ss;
            continue;
        }
        sec.assign(ss, 0);
        if (filepos < keepto)
            if (int e = ff_devread(v, lba, 1, sec.data())) return e;
        if (keepto < filepos + ss) {
            uint32_t from = keepto > filepos ? (uint32_t)(keepto - filepos) : 0;
            std::memset(sec.data() + from, 0, ss - from);
        }
        uint32_t part = std::min(ss - off, len);
        if (data) std::memcpy(sec.data() + off, data, part);
        else std::memset(sec.data() + off, 0, part);
        if (int e = ff_devwrite(v, lba, 1, sec.data())) return e;
        if (data) data += part;
        len -= part;
        lba++;
        off = 0;
        filepos += ss;
    }
    return FE_OK;
}

// Writes bytes [pos, pos + n) of the file (zeros when data is null); in sectors written
// in part, the bytes before 'size' stay.
int putbytes(fffile &f, uint32_t pos, uint32_t n, const uint8_t *data, uint32_t size) {
    return eachrun(f, pos, n, [&](uint32_t lba, uint32_t off, uint32_t len, uint32_t at) {
        uint64_t sector = (uint64_t)(pos + at) - off;  // file offset of the run's first sector
        return writerun(f.v, lba, off, len, data ? data + at : nullptr, sector, size);
    });
}

// One cluster for the file: the next of its wanted list, or the allocator's choice.
int take(fffile &f, uint32_t *c) {
    *c = 0;
    uint32_t have = f.keep + (uint32_t)f.added.size();
    if (!f.want) return ff_alloc(f.v, c);
    if (have >= f.nwant) return FE_OK;
    uint32_t k = f.want[have], val;
    if (!ff_incluster(f.v, k) || f.drv->reserved.count(k)) return FE_OK;
    if (int e = ff_getfat(f.v, k, &val)) return e;
    if (val != 0) return FE_OK;
    f.drv->reserved.insert(k);
    *c = k;
    return FE_OK;
}

// Gives the file 'need' clusters in all, as far as the disk allows (*have: how many it
// has then). Before adding to a chain that is on the medium, its last cluster must end
// it: a chain that runs on is damage, and the clusters it runs into are not the file's.
int grow(fffile &f, uint32_t need, uint32_t *have) {
    uint32_t count = f.keep + (uint32_t)f.added.size();
    *have = count;
    if (count >= need) return FE_OK;
    if (f.added.empty() && f.keep > 0 && !f.cut) {
        uint32_t last, val;
        if (int e = clusterat(f, f.keep - 1, &last)) return e;
        if (int e = ff_getfat(f.v, last, &val)) return e;
        if (!fatent_end(val, f.v.fatbits)) return FE_DATA;
    }
    while (count < need) {
        uint32_t c;
        if (int e = take(f, &c)) return e;
        if (!c) break;                                // the disk is full
        f.added.push_back(c);
        count++;
    }
    *have = count;
    return FE_OK;
}

// Lets go of the clusters taken past the first 'count' of the file.
void shrinkadded(fffile &f, uint32_t count) {
    while (!f.added.empty() && f.keep + f.added.size() > count) {
        ff_release(f.v, f.added.back());
        f.added.pop_back();
    }
}

// The clusters of [from, to) of the file exist and are sound (walked, checked).
int checkrange(fffile &f, uint32_t from, uint32_t to) {
    if (from >= to) return FE_OK;
    uint32_t c;
    for (uint32_t i = from / f.v.clustbytes; i <= (to - 1) / f.v.clustbytes; i++)
        if (int e = clusterat(f, i, &c)) return e;
    return FE_OK;
}

// A write met damage: nothing more is written through this file.
int broke(fffile &f, int e, uint32_t count) {
    shrinkadded(f, count);
    if (e == FE_DATA) f.broken = FE_DATA;
    return e;
}

// Sets the length to len: extended with zeros (as far as the disk allows), or cut.
int setlength(fffile &f, uint32_t len) {
    if (len == f.size) return FE_OK;
    uint32_t before = f.keep + (uint32_t)f.added.size();
    if (len > f.size) {
        uint32_t have;
        if (int e = grow(f, clusters(f.v, len), &have)) return broke(f, e, before);
        uint64_t room = (uint64_t)have * f.v.clustbytes;
        if (room < len) len = (uint32_t)room;
        if (len <= f.size) {
            shrinkadded(f, before);
            return FE_OK;
        }
        if (int e = checkrange(f, f.size, len)) return broke(f, e, before);
        if (int e = putbytes(f, f.size, len - f.size, nullptr, f.size)) return broke(f, e, before);
        f.size = len;
        f.written = 1;
        return FE_OK;
    }
    uint32_t need = clusters(f.v, len);
    if (need >= f.keep) {
        shrinkadded(f, need);
    } else {
        shrinkadded(f, f.keep);
        f.keep = need;
        f.cut = 1;
        if (f.walked.size() > need) f.walked.resize(need);
    }
    f.size = len;
    f.written = 1;
    return FE_OK;
}

void fillfile(fffile *f, ffvol &v, const uint8_t ent[DIR_LEN], const ffslot &s, int mode) {
    *f = fffile{};
    f->drv = v.drv;
    f->v = v;
    f->slot = s;
    std::memcpy(f->name, ent, 11);
    f->attr = ent[DIR_ATTR];
    f->mode = mode;
    f->size = get32(ent + DIR_SIZE);
    f->disk = ff_entclus(v, ent);
    f->keep = f->had = clusters(v, f->size);
    // A file of no bytes that still has clusters lets them go once it is written.
    if (f->size == 0 && f->disk >= 2) f->cut = 1;
    f->seen = ffseen(v.maxclust);
}

}  // namespace

int ff_open(ffdrive &d, uint32_t dir, const uint8_t name[11], int mode, fffile *f) {
    ffvol v;
    if (int e = ff_mount(d, &v)) return e;
    uint8_t ent[DIR_LEN];
    ffslot s;
    if (int e = ff_lookup(v, dir, name, ent, &s)) return e;
    if (ent[DIR_ATTR] & (ATTR_DIR | ATTR_LABEL)) return FE_ACCESS;
    if (mode != FF_READ && (ent[DIR_ATTR] & ATTR_RDONLY)) return FE_ACCESS;
    fillfile(f, v, ent, s, mode);
    return FE_OK;
}

int ff_create(ffdrive &d, uint32_t dir, const uint8_t name[11], uint8_t attr, dostime t,
              fffile *f) {
    ffvol v;
    if (int e = ff_mount(d, &v)) return e;
    uint8_t ent[DIR_LEN];
    ffslot s;
    int e = ff_lookup(v, dir, name, ent, &s);
    if (e && e != FE_NOFILE) return e;
    attr = (uint8_t)((attr & (ATTR_RDONLY | ATTR_HIDDEN | ATTR_SYSTEM)) | ATTR_ARCHIVE);
    if (e == FE_OK) {
        if (ent[DIR_ATTR] & (ATTR_DIR | ATTR_RDONLY)) return FE_ACCESS;
        // The entry forgets the chain before the chain is freed.
        uint32_t old = ff_entclus(v, ent), size = get32(ent + DIR_SIZE);
        ent[DIR_ATTR] = attr;
        ff_setclus(v, ent, 0);
        put32(ent + DIR_SIZE, 0);
        put16(ent + DIR_TIME, t.time);
        put16(ent + DIR_DATE, t.date);
        if (int e2 = ff_putslot(v, s, ent)) return e2;
        if (int e2 = ff_sync(v)) return e2;
        if (old >= 2) {
            int e2 = ff_freechain(v, old, owned(v, size));
            if (!e2) e2 = ff_flushfat(v);
            if (!e2) e2 = ff_sync(v);
            if (e2) {
                ff_dropfat(v);
                return e2;
            }
        }
    } else {
        if (int e2 = ff_freeslot(v, dir, &s)) return e2;
        ff_makeentry(ent, name, attr, 0, 0, t);
        if (int e2 = ff_putslot(v, s, ent)) return e2;
        if (int e2 = ff_sync(v)) return e2;
    }
    fillfile(f, v, ent, s, FF_RDWR);
    return FE_OK;
}

int ff_read(fffile &f, void *buf, uint32_t n, uint32_t *done) {
    *done = 0;
    if (f.mode == FF_WRITE) return FE_ACCESS;
    if (int e = fresh(f)) return e;
    if (f.pos >= f.size || n == 0) return FE_OK;
    n = std::min(n, f.size - f.pos);
    uint8_t *out = static_cast<uint8_t *>(buf);
    // Whole sectors inside one cluster already walked (a program reading in sectors):
    // straight to the device.
    const uint32_t i = f.pos >> f.v.clustshift, within = f.pos & (f.v.clustbytes - 1);
    const uint32_t smask = f.v.secsize - 1;
    if (i < f.walked.size() && i < f.keep && ((within | n) & smask) == 0 &&
        within + n <= f.v.clustbytes) {
        uint32_t lba = ff_clustlba(f.v, f.walked[i]) + (within >> f.v.secshift);
        if (int e = ff_devread(f.v, lba, n >> f.v.secshift, out)) return e;
    } else {
        int e = eachrun(f, f.pos, n, [&](uint32_t lba, uint32_t off, uint32_t len, uint32_t at) {
            return readrun(f.v, lba, off, len, out + at);
        });
        if (e) return e;
    }
    f.pos += n;
    *done = n;
    return FE_OK;
}

int ff_write(fffile &f, const void *buf, uint32_t n, uint32_t *done) {
    *done = 0;
    if (f.mode == FF_READ) return FE_ACCESS;
    if (f.broken) return f.broken;
    if (int e = fresh(f)) return broke(f, e, f.keep + (uint32_t)f.added.size());
    if (n == 0) return setlength(f, f.pos);
    n = std::min(n, UINT32_MAX - f.pos);                 // a file holds at most 4 GiB - 1
    if (n == 0) return FE_OK;
    uint32_t before = f.keep + (uint32_t)f.added.size(), have;
    uint64_t end = (uint64_t)f.pos + n;
    if (int e = grow(f, clusters(f.v, std::max<uint64_t>(end, f.size)), &have))
        return broke(f, e, before);
    uint64_t room = (uint64_t)have * f.v.clustbytes;
    if (room < end) {                                     // the disk is full
        n = room > f.pos ? (uint32_t)(room - f.pos) : 0;
        end = (uint64_t)f.pos + n;
        if (n == 0) {
            shrinkadded(f, before);
            return FE_OK;
        }
    }
    // Every cluster the write goes through is known before a byte is written.
    uint32_t from = std::min(f.pos, f.size);
    if (int e = checkrange(f, from, (uint32_t)end)) return broke(f, e, before);
    // A device error leaves the length as it was and gives back what this write took.
    if (f.pos > f.size)
        if (int e = putbytes(f, f.size, f.pos - f.size, nullptr, f.size)) return broke(f, e, before);
    // Past the data, a sector keeps the old bytes of the file and the zeros of the gap.
    if (int e = putbytes(f, f.pos, n, static_cast<const uint8_t *>(buf), std::max(f.pos, f.size)))
        return broke(f, e, before);
    f.pos = (uint32_t)end;
    if (f.pos > f.size) f.size = f.pos;
    f.written = 1;
    *done = n;
    return FE_OK;
}

namespace {

// The steps of close after the data is on the medium: the FAT, the entry, the tail.
int commit(fffile &f, dostime t) {
    ffvol &v = f.v;
    shrinkadded(f, clusters(v, f.size));          // only what holds the file's bytes
    // The last kept cluster and what followed it, when the chain changes at all.
    uint32_t last = 0, tail = 0;
    if (!f.added.empty() || f.cut) {
        if (f.keep > 0) {
            if (int e = clusterat(f, f.keep - 1, &last)) return e;
            uint32_t val;
            if (int e = ff_getfat(v, last, &val)) return e;
            if (f.cut && ff_incluster(v, val)) tail = val;
        } else if (f.cut) {
            tail = f.disk;
        }
    }
    // The clusters taken must still be free: someone else (the editor, another program)
    // may have used them since.
    for (uint32_t c : f.added) {
        uint32_t val;
        if (int e = ff_getfat(v, c, &val)) return e;
        if (val != 0) return FE_DATA;
    }
    uint32_t first = f.keep > 0 ? f.disk : f.added.empty() ? 0 : f.added[0];
    uint32_t prev = last;
    for (uint32_t c : f.added) {
        if (prev)
            if (int e = ff_setfat(v, prev, c)) return e;
        prev = c;
    }
    if (prev && (!f.added.empty() || f.cut))
        if (int e = ff_setfat(v, prev, fatent_eoc(v.fatbits))) return e;
    if (!v.dirty.empty()) {
        if (int e = ff_flushfat(v)) return e;
        if (int e = ff_sync(v)) return e;
    }

    uint8_t ent[DIR_LEN];
    if (int e = ff_getslot(v, f.slot, ent)) return e;
    if (std::memcmp(ent, f.name, 11) != 0) return FE_DATA;    // the entry is not ours any more
    ff_setclus(v, ent, first);
    put32(ent + DIR_SIZE, f.size);
    put16(ent + DIR_TIME, t.time);
    put16(ent + DIR_DATE, t.date);
    put16(ent + DIR_ADATE, t.date);
    ent[DIR_ATTR] |= ATTR_ARCHIVE;
    if (int e = ff_putslot(v, f.slot, ent)) return e;
    if (int e = ff_sync(v)) return e;

    if (tail) {
        if (int e = ff_freechain(v, tail, f.had > f.keep ? f.had - f.keep : 1)) return e;
        if (int e = ff_flushfat(v)) return e;
        if (int e = ff_sync(v)) return e;
    }
    f.disk = first;
    f.keep += (uint32_t)f.added.size();
    f.had = f.keep;
    f.walked.clear();
    f.seen = ffseen(v.maxclust);
    for (uint32_t c : f.added) ff_release(v, c);     // the FAT holds them now
    f.added.clear();
    f.cut = 0;
    f.written = 0;
    return FE_OK;
}

}  // namespace

int ff_close(fffile &f, dostime t) {
    int e = FE_OK;
    if (f.written && f.mode != FF_READ) {
        e = fresh(f);
        if (!e) e = ff_sync(f.v);                   // the data first
        if (!e) e = commit(f, t);
        if (e) ff_dropfat(f.v);
    }
    for (uint32_t c : f.added) ff_release(f.v, c);
    f.added.clear();
    return e;
}

int ff_remove(ffdrive &d, uint32_t dir, const uint8_t name[11]) {
    ffvol v;
    if (int e = ff_mount(d, &v)) return e;
    uint8_t ent[DIR_LEN];
    ffslot s;
    if (int e = ff_lookup(v, dir, name, ent, &s)) return e;
    if (ent[DIR_ATTR] & (ATTR_DIR | ATTR_RDONLY)) return FE_ACCESS;
    uint32_t first = ff_entclus(v, ent), size = get32(ent + DIR_SIZE);
    ent[DIR_NAME] = DIR_DELETED;
    if (int e = ff_putslot(v, s, ent)) return e;
    if (int e = ff_sync(v)) return e;
    if (first < 2) return FE_OK;
    int e = ff_freechain(v, first, owned(v, size));
    if (!e) e = ff_flushfat(v);
    if (!e) e = ff_sync(v);
    if (e) ff_dropfat(v);
    return e;
}

int ff_mkdir(ffdrive &d, uint32_t dir, const uint8_t name[11], dostime t) {
    ffvol v;
    if (int e = ff_mount(d, &v)) return e;
    uint8_t ent[DIR_LEN];
    ffslot s;
    int e = ff_lookup(v, dir, name, ent, &s);
    if (e == FE_OK) return FE_ACCESS;
    if (e != FE_NOFILE) return e;
    if (int e2 = ff_freeslot(v, dir, &s)) return e2;
    uint32_t c;
    if (int e2 = ff_alloc(v, &c)) return e2;
    if (!c) return FE_ACCESS;
    // The new directory's cluster, then the FAT, then the entry that leads to it.
    std::vector<uint8_t> clus((size_t)v.clustbytes, 0);
    static const uint8_t dot[11] = {'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    static const uint8_t dotdot[11] = {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    ff_makeentry(clus.data(), dot, ATTR_DIR, c, 0, t);
    ff_makeentry(clus.data() + DIR_LEN, dotdot, ATTR_DIR, dir, 0, t);
    e = ff_devwrite(v, ff_clustlba(v, c), v.spc, clus.data());
    if (!e) e = ff_sync(v);
    if (!e) e = ff_setfat(v, c, fatent_eoc(v.fatbits));
    if (!e) e = ff_flushfat(v);
    if (!e) e = ff_sync(v);
    ff_release(v, c);
    if (e) {
        ff_dropfat(v);
        return e;
    }
    ff_makeentry(ent, name, ATTR_DIR, c, 0, t);
    if (int e2 = ff_putslot(v, s, ent)) return e2;
    return ff_sync(v);
}
