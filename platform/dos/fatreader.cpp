// FAT12/FAT16 reading: the boot record, FAT entries, directory slots and file data.
#include "platform/dos/fatreader.h"

#include <cstring>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/dos/files.h"

namespace vxf {

static uint64_t g_reads;

static uint16_t ld16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
static uint32_t ld32(const uint8_t *p) { return ld16(p) | uint32_t(ld16(p + 2)) << 16; }

// Boot record fields (byte offsets)
enum {
    BPB_SECSIZE = 11,   // bytes per sector (WORD)
    BPB_SPC = 13,       // sectors per cluster (BYTE)
    BPB_RESERVED = 14,  // reserved sectors (WORD)
    BPB_NFATS = 16,     // FAT copies (BYTE)
    BPB_ROOTENTS = 17,  // root directory entries (WORD)
    BPB_TOTAL16 = 19,   // total sectors, 0 when the 32-bit field holds it (WORD)
    BPB_FATSIZE = 22,   // sectors per FAT (WORD)
    BPB_TOTAL32 = 32,   // total sectors (DWORD)
};

// One sector through the drive; a device error goes through the critical-error path.
static int rdsec(int d0, uint32_t lba, uint8_t *buf) {
    g_reads++;
    int rc = drv_read(d0, lba, 1, buf);
    if (rc == 0) return 0;
    crit_raise(d0, rc - 1, 0);
    return DOSERR_WRITEPROT + rc - 1;
}

static bool pow2(uint32_t x) { return x && !(x & (x - 1)); }

int fat_volume(int d0, fatvol *v) {
    uint32_t ss = drv_secsize(d0);
    if (ss < 512 || ss > 4096 || !pow2(ss)) return DOSERR_DATA;
    std::vector<uint8_t> b(ss);
    if (int e = rdsec(d0, 0, b.data())) return e;
    uint32_t bps = ld16(b.data() + BPB_SECSIZE), spc = b[BPB_SPC];
    uint32_t res = ld16(b.data() + BPB_RESERVED), nfats = b[BPB_NFATS];
    uint32_t rootents = ld16(b.data() + BPB_ROOTENTS), fatsz = ld16(b.data() + BPB_FATSIZE);
    uint32_t total = ld16(b.data() + BPB_TOTAL16);
    if (total == 0) total = ld32(b.data() + BPB_TOTAL32);
    // A boot record the reader cannot use: 26, unknown media (no handler call).
    const int bad = DOSERR_WRITEPROT + CRIT_MEDIA;
    if (bps != ss || !pow2(spc) || spc > 128 || res == 0 || nfats == 0 || fatsz == 0)
        return bad;
    uint32_t rootsecs = (rootents * 32 + bps - 1) / bps;
    uint64_t datasec = uint64_t(res) + uint64_t(nfats) * fatsz + rootsecs;
    uint32_t have = drv_sectors(d0);
    if (have && total > have) total = have;        // never look past the medium
    if (datasec >= total) return bad;
    uint32_t nclust = uint32_t((total - datasec) / spc);
    if (nclust == 0 || nclust >= 65525) return bad;
    v->d0 = d0;
    v->secsize = bps;
    v->spc = spc;
    v->fatsec = res;
    v->rootsec = res + nfats * fatsz;
    v->rootents = rootents;
    v->datasec = uint32_t(datasec);
    v->fat16 = nclust >= 4085;
    // The FAT must hold an entry for every cluster it claims.
    uint64_t entries = uint64_t(fatsz) * bps * 8 / (v->fat16 ? 16 : 12);
    if (entries < nclust + 2) nclust = entries > 2 ? uint32_t(entries - 2) : 0;
    if (nclust == 0) return bad;
    v->maxclust = nclust + 1;
    return 0;
}

// FAT entries of one walk, with the last FAT sector kept for the walk only.
struct fatwalk {
    const fatvol &v;
    std::vector<uint8_t> sec;
    uint32_t lba = UINT32_MAX;
    std::vector<uint8_t> seen;                     // clusters visited: a loop is damage
    explicit fatwalk(const fatvol &vol)
        : v(vol), sec(vol.secsize), seen((vol.maxclust >> 3) + 1) {}

    int byte(uint32_t off, uint8_t *out) {
        uint32_t l = v.fatsec + off / v.secsize;
        if (l != lba) {
            if (int e = rdsec(v.d0, l, sec.data())) return e;
            lba = l;
        }
        *out = sec[off % v.secsize];
        return 0;
    }
    // Next cluster after c: 0 with *n set (0 at the end of the chain), or an error.
    int next(uint32_t c, uint32_t *n) {
        uint32_t val;
        uint8_t lo, hi;
        uint32_t off = v.fat16 ? c * 2 : c + c / 2;
        if (int e = byte(off, &lo)) return e;
        if (int e = byte(off + 1, &hi)) return e;
        val = lo | uint32_t(hi) << 8;
        if (!v.fat16) val = (c & 1) ? val >> 4 : val & 0xFFF;
        if (val >= (v.fat16 ? 0xFFF8u : 0xFF8u)) { *n = 0; return 0; }
        if (val < 2 || val > v.maxclust) return DOSERR_DATA;   // free, bad or off the disk
        return visit(val) ? (*n = val, 0) : DOSERR_DATA;
    }
    bool visit(uint32_t c) {
        if (c < 2 || c > v.maxclust) return false;
        uint8_t bit = uint8_t(1u << (c & 7));
        if (seen[c >> 3] & bit) return false;
        seen[c >> 3] |= bit;
        return true;
    }
};

static uint32_t clustlba(const fatvol &v, uint32_t c) { return v.datasec + (c - 2) * v.spc; }

int fat_slots(const fatvol &v, uint16_t clus, uint32_t from, const slotfn &fn) {
    std::vector<uint8_t> sec(v.secsize);
    uint32_t per = v.secsize / 32;
    if (clus == 0) {
        uint32_t loaded = UINT32_MAX;
        for (uint32_t s = from; s < v.rootents; s++) {
            uint32_t l = v.rootsec + s / per;
            if (l != loaded) {
                if (int e = rdsec(v.d0, l, sec.data())) return e;
                loaded = l;
            }
            const uint8_t *ent = sec.data() + (s % per) * 32;
            if (ent[0] == 0) return 0;
            if (!fn(ent, s)) return 0;
        }
        return 0;
    }
    fatwalk w(v);
    uint32_t c = clus;
    if (!w.visit(c)) return DOSERR_DATA;
    uint32_t perclus = per * v.spc;
    for (uint32_t i = from / perclus; i > 0; i--) {
        uint32_t n;
        if (int e = w.next(c, &n)) return e;
        if (n == 0) return 0;
        c = n;
    }
    uint32_t s = from - from % perclus;
    for (;;) {
        for (uint32_t k = 0; k < v.spc; k++) {
            if (int e = rdsec(v.d0, clustlba(v, c) + k, sec.data())) return e;
            for (uint32_t j = 0; j < per; j++, s++) {
                if (s < from) continue;
                const uint8_t *ent = sec.data() + j * 32;
                if (ent[0] == 0) return 0;
                if (!fn(ent, s)) return 0;
            }
        }
        uint32_t n;
        if (int e = w.next(c, &n)) return e;
        if (n == 0) return 0;
        c = n;
    }
}

int fat_readfile(const fatvol &v, uint16_t start, uint32_t size, uint32_t pos, uint8_t *buf,
                 uint32_t n) {
    if (n == 0) return 0;
    if (uint64_t(pos) + n > size) return DOSERR_DATA;
    uint32_t cb = v.clustbytes();
    uint32_t first = pos / cb, last = (pos + n - 1) / cb;
    fatwalk w(v);
    uint32_t c = start;
    if (!w.visit(c)) return DOSERR_DATA;
    for (uint32_t i = 0; i < first; i++) {
        uint32_t nx;
        if (int e = w.next(c, &nx)) return e;
        if (nx == 0) return DOSERR_DATA;           // the chain ends before the file does
        c = nx;
    }
    std::vector<uint8_t> sec(v.secsize);
    uint32_t end = pos + n;
    for (uint32_t ci = first;; ci++) {
        uint32_t cstart = ci * cb;
        for (uint32_t k = 0; k < v.spc; k++) {
            uint32_t s0 = cstart + k * v.secsize, s1 = s0 + v.secsize;
            if (s1 <= pos || s0 >= end) continue;
            uint32_t a = pos > s0 ? pos : s0, b = end < s1 ? end : s1;
            if (a == s0 && b == s1) {
                if (int e = rdsec(v.d0, clustlba(v, c) + k, buf + (a - pos))) return e;
            } else {
                if (int e = rdsec(v.d0, clustlba(v, c) + k, sec.data())) return e;
                memcpy(buf + (a - pos), sec.data() + (a - s0), b - a);
            }
        }
        if (ci == last) return 0;
        uint32_t nx;
        if (int e = w.next(c, &nx)) return e;
        if (nx == 0) return DOSERR_DATA;
        c = nx;
    }
}

} // namespace vxf

uint64_t fatreader_reads() { return vxf::g_reads; }
