// Directory walks, lookups and free slots.
#include "platform/fatfs/fatdir.h"

#include <cstring>
#include <vector>

#include "platform/fatfs/fatent.h"
#include "platform/media/endian.h"

// Walks a directory slot by slot, and builds name lookup and the search for a free slot on that
// walk. A fixed root is read as one run of sectors, any other directory by following its cluster
// chain, and both feed the same sector visitor, which hands entries to a callback until it returns
// false. The resulting slot, a sector and byte offset, is what the single-entry read and write
// work from. Each entry write replaces its whole sector and leaves the sync to the caller.
int ff_slots(ffvol &v, uint32_t dir, uint32_t from, bool pastend, const ffslotfn &fn) {
    std::vector<uint8_t> sec(v.secsize);
    uint32_t per = v.secsize / DIR_LEN;
    auto visit = [&](uint32_t lba, uint32_t first, uint32_t count, bool *stop) {
        // The slots first .. first + count - 1 lie in sector lba, from its start.
        if (int e = ff_devread(v, lba, 1, sec.data())) return e;
        for (uint32_t k = 0; k < count && !*stop; k++) {
            uint32_t slot = first + k;
            if (slot < from) continue;
            const uint8_t *ent = sec.data() + k * DIR_LEN;
            if (ent[DIR_NAME] == DIR_END && !pastend) { *stop = true; break; }
            ffslot s{slot, lba, k * DIR_LEN};
            if (!fn(ent, s)) *stop = true;
        }
        return (int)FE_OK;
    };
    bool stop = false;
    dir = ff_dirclus(v, dir);                      // FAT32's root is a chain like any other
    if (dir == 0) {
        for (uint32_t s = from - from % per; s < v.rootents && !stop; s += per) {
            uint32_t count = v.rootents - s < per ? v.rootents - s : per;
            if (int e = visit(v.rootsec + s / per, s, count, &stop)) return e;
        }
        return FE_OK;
    }
    ffchain w(v);
    if (w.start(dir)) return FE_DATA;
    uint32_t perclus = per * v.spc;
    uint32_t c = dir;
    for (uint32_t base = 0; base < FF_MAXSLOTS; base += perclus) {
        if (base + perclus > from) {
            for (uint32_t k = 0; k < v.spc && !stop; k++)
                if (int e = visit(ff_clustlba(v, c) + k, base + k * per, per, &stop)) return e;
            if (stop) return FE_OK;
        }
        uint32_t n;
        if (int e = w.next(&n)) return e;
        if (n == 0) return FE_OK;
        c = n;
    }
    return FE_OK;
}

namespace {

// The name of an entry as it compares: a first byte 05h stands for E5h.
bool samename(const uint8_t *ent, const uint8_t name[11]) {
    // The mapping goes one way: a raw E5h also equals a name starting with E5h, so callers must
    // rule out deleted entries first.
    uint8_t first = ent[DIR_NAME] == DIR_E5NAME ? (uint8_t)DIR_DELETED : ent[DIR_NAME];
    return first == name[0] && std::memcmp(ent + 1, name + 1, 10) == 0;
}

}  // namespace

int ff_lookup(ffvol &v, uint32_t dir, const uint8_t name[11], uint8_t ent[DIR_LEN], ffslot *s) {
    bool found = false;
    int e = ff_slots(v, dir, 0, false, [&](const uint8_t *x, const ffslot &at) {
        // Returning true means keep looking. Long-name pieces carry attribute 0Fh, which includes
        // the label bit 08h, so the one test drops both.
        if (x[DIR_NAME] == DIR_DELETED || (x[DIR_ATTR] & ATTR_LABEL) || !samename(x, name)) return true;
        std::memcpy(ent, x, DIR_LEN);
        *s = at;
        found = true;
        return false;
    });
    if (found) return FE_OK;
    return e ? e : FE_NOFILE;
}

int ff_getslot(ffvol &v, const ffslot &s, uint8_t ent[DIR_LEN]) {
    std::vector<uint8_t> sec(v.secsize);
    if (int e = ff_devread(v, s.lba, 1, sec.data())) return e;
    std::memcpy(ent, sec.data() + s.off, DIR_LEN);
    return FE_OK;
}

int ff_putslot(ffvol &v, const ffslot &s, const uint8_t ent[DIR_LEN]) {
    std::vector<uint8_t> sec(v.secsize);
    if (int e = ff_devread(v, s.lba, 1, sec.data())) return e;
    // The sector is read first because the other entries in it must go back unchanged.
    std::memcpy(sec.data() + s.off, ent, DIR_LEN);
    return ff_devwrite(v, s.lba, 1, sec.data());
}

int ff_freeslot(ffvol &v, uint32_t dir, ffslot *s) {
    bool unused = false, deleted = false;
    const bool chained = ff_dirclus(v, dir) != 0;  // a subdirectory, or FAT32's root
    uint32_t count = 0, last = ff_dirclus(v, dir);
    int e = ff_slots(v, dir, 0, true, [&](const uint8_t *x, const ffslot &at) {
        count = at.index + 1;
        // Turns the sector back into its cluster number: with 4 sectors per cluster, sector
        // datasec + 9 gives 9 / 4 + 2 = 4. After a full walk this is the chain's tail, where a new
        // cluster is linked.
        if (chained) last = (at.lba - v.datasec) / v.spc + 2;   // the cluster the slot is in
        if (x[DIR_NAME] == DIR_END) {
            *s = at;
            unused = true;
            return false;
        }
        // Only the first deleted slot is noted, and the walk goes on, since a never-used slot
        // further along replaces it.
        if (x[DIR_NAME] == DIR_DELETED && !deleted) {
            *s = at;
            deleted = true;
        }
        return true;
    });
    // A walk error wins even when a deleted slot was already noted.
    if (e) return e;
    if (unused || deleted) return FE_OK;
    // With 512-byte sectors, 4 to a cluster, growth adds 64 slots: a directory of 65472 may still
    // grow, one of 65536 may not.
    if (!chained || count + v.secsize / DIR_LEN * v.spc > FF_MAXSLOTS) return FE_ACCESS;
    // Grow: a zeroed cluster reaches the medium before the FAT links it in.
    uint32_t c;
    if (int e2 = ff_alloc(v, &c)) return e2;
    if (!c) return FE_ACCESS;
    std::vector<uint8_t> zero((size_t)v.clustbytes, 0);
    int rc = ff_devwrite(v, ff_clustlba(v, c), v.spc, zero.data());
    if (!rc) rc = ff_sync(v);
    if (!rc) rc = ff_setfat(v, c, fatent_eoc(v.fatbits));
    if (!rc) rc = ff_setfat(v, last, c);
    if (!rc) rc = ff_flushfat(v);
    if (!rc) rc = ff_sync(v);
    ff_release(v, c);
    if (rc) {
        ff_dropfat(v);
        return rc;
    }
    *s = ffslot{count, ff_clustlba(v, c), 0};
    return FE_OK;
}

void ff_makeentry(uint8_t ent[DIR_LEN], const uint8_t name[11], uint8_t attr, uint32_t first,
                  uint32_t size, dostime t) {
    std::memset(ent, 0, DIR_LEN);
    std::memcpy(ent + DIR_NAME, name, 11);
    // Stored as it is, a leading E5h would mark the new entry deleted; samename turns the 05h
    // back.
    if (ent[DIR_NAME] == DIR_DELETED) ent[DIR_NAME] = DIR_E5NAME;
    ent[DIR_ATTR] = attr;
    put16(ent + DIR_CTIME, t.time);
    put16(ent + DIR_CDATE, t.date);
    put16(ent + DIR_ADATE, t.date);
    put16(ent + DIR_TIME, t.time);
    put16(ent + DIR_DATE, t.date);
    // The cluster number is split in two words: 12345h puts 2345h here and 1 in the high word.
    put16(ent + DIR_CLUS, first);
    put16(ent + DIR_CLUSHI, first >> 16);          // 0 below FAT32's numbers
    put32(ent + DIR_SIZE, size);
}
