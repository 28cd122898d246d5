// Directory searches: find first and next (4Eh, 4Fh) into the disk transfer area, and the
// FCB find-first (11h). The search state lives in the 21 reserved bytes of the DTA, as
// DOS keeps it, so a FAT search re-reads its directory at every step.
#include <cstring>

#include "platform/dos.h"
#include "platform/dos/driveops.h"
#include "platform/fatfs/fatdir.h"
#include "platform/media/endian.h"

namespace vxf {

// Reserved bytes of the DTA (search state)
enum {
    DS_DRIVE = 0,     // bits 0-4: drive + 1 (0: host path); bit 7: a kept-listing search
    DS_PATTERN = 1,   // 11-byte pattern
    DS_ATTR = 12,     // attribute mask
    DS_SLOT = 13,     // next slot to look at (WORD)
    DS_CLUS = 15,     // a resumed search: its directory's number (FAT: first cluster) (WORD)
    DS_ID = 17,       // a kept-listing search: its number in the search table (DWORD)
    DS_CLUSHI = 17,   // a resumed search: the high word of its directory's number (WORD)
};
static_assert(DS_ID + 4 == DTA_ATTR, "the search state fills the reserved bytes");

static uint8_t g_defdta[128];
static uint8_t *g_dta = g_defdta;

namespace {

// Listings of the back-ends that cannot resume a search from the DTA (host directories)
// are taken once per find first and kept for the find next calls.
struct keptsearch { uint32_t id = 0; std::vector<dentry> list; };
keptsearch g_kept[8];

}  // namespace

static uint32_t g_nextid = 1;

uint8_t *dta_default() { return g_defdta; }

void find_reset() {
    g_dta = g_defdta;
    memset(g_defdta, 0, sizeof g_defdta);
    for (auto &h : g_kept) h = keptsearch{};
    g_nextid = 1;
}


// Which entries a search attribute lets through: the volume label only when asked for
// (alone, only the label); hidden, system and directory entries when their bit is set.
static bool attrok(uint8_t mask, uint8_t attr) {
    if (attr & 0x08) return (mask & 0x08) != 0;
    if (mask == 0x08) return false;
    return (attr & 0x16 & ~mask) == 0;
}

static bool wanted(const uint8_t *dta, const dentry &e) {
    name11 pat;
    memcpy(pat.data(), dta + DS_PATTERN, 11);
    return attrok(dta[DS_ATTR], e.attr) && name_match(pat, e.name);
}

static void fill(uint8_t *dta, const dentry &e) {
    put16(dta + DS_SLOT, e.index + 1);
    dta[DTA_ATTR] = e.attr;
    put16(dta + DTA_TIME, e.time);
    put16(dta + DTA_DATE, e.date);
    put32(dta + DTA_SIZE, e.size);
    char nm[13];
    name_format(e.name, nm);
    memset(dta + DTA_NAME, 0, 13);
    memcpy(dta + DTA_NAME, nm, strlen(nm));
}

// The next wanted entry from the slot in the DTA on. 0, or 18 when there is none.
static int step(uint8_t *dta) {
    uint32_t from = get16(dta + DS_SLOT);
    if (dta[DS_DRIVE] & 0x80) {
        uint32_t id = get32(dta + DS_ID);
        for (keptsearch &h : g_kept) {
            if (h.id != id || id == 0) continue;
            for (size_t i = from; i < h.list.size() && h.list[i].index < 0xFFFF; i++)
                if (wanted(dta, h.list[i])) { fill(dta, h.list[i]); return 0; }
            return DOSERR_NOMORE;
        }
        return DOSERR_NOMORE;
    }
    int d0 = (dta[DS_DRIVE] & 0x1F) - 1;
    const driveops *ops = drive_backend(d0);
    if (!ops || !ops->resume) return DOSERR_NOMORE;
    dloc dir;
    if (ops->resume(d0, get16(dta + DS_CLUS) | get16(dta + DS_CLUSHI) << 16, &dir)) return DOSERR_NOMORE;
    int found = 0;
    int e = ops->list(dir, from, [&](const dentry &d) {
        // The next search starts at a 16-bit slot number: a (damaged) directory longer
        // than that ends here rather than wrapping round to its start for ever.
        if (d.index >= 0xFFFF) return false;
        if (!wanted(dta, d)) return true;
        fill(dta, d);
        found = 1;
        return false;
    });
    if (found) return 0;
    if (drive_deverr(e)) return e;   // the device failed
    return DOSERR_NOMORE;
}

} // namespace vxf

using namespace vxf;

void dos_setdta(uint8_t *dta) { g_dta = dta ? dta : g_defdta; }
uint8_t *dos_getdta() { return g_dta; }

int dos_findfirst(const char *pattern, uint16_t attr) {
    dpath p;
    if (int e = path_parse(pattern, P_HOST | P_WILD, &p)) return fail(e);
    if (!p.hasname) return fail(DOSERR_NOMORE);
    dloc dir;
    if (int e = drive_dir(p, &dir)) return fail(e);
    if (p.name[0] == ' ') return fail(DOSERR_NOFILE);          // a host name with no 8.3 form
    uint8_t *dta = g_dta;
    memset(dta, 0, DTA_ATTR);
    memcpy(dta + DS_PATTERN, p.name.data(), 11);
    dta[DS_ATTR] = uint8_t(attr);
    if (dir.ops->resume) {
        dta[DS_DRIVE] = uint8_t(dir.d0 + 1);
        put16(dta + DS_CLUS, dir.clus);
        put16(dta + DS_CLUSHI, dir.clus >> 16);
    } else {
        keptsearch *slot = &g_kept[0];
        for (keptsearch &h : g_kept)
            if (h.id < slot->id) slot = &h;               // the oldest search gives way
        slot->id = g_nextid++;
        slot->list.clear();
        int e = dir.ops->list(dir, 0, [&](const dentry &d) {
            slot->list.push_back(d);
            return true;
        });
        if (e) { slot->id = 0; return fail(e); }
        dta[DS_DRIVE] = uint8_t(0x80 | (dir.d0 + 1));
        put32(dta + DS_ID, slot->id);
    }
    if (int e = step(dta)) return fail(e);
    return 0;
}

int dos_findnext() {
    if (int e = step(g_dta)) return fail(e);
    return 0;
}

int dos_fcbfindfirst(const uint8_t *fcb) {
    uint8_t attr = 0, drive;
    const uint8_t *nm;
    int ext = fcb[0] == 0xFF;
    if (ext) { attr = fcb[6]; drive = fcb[7]; nm = fcb + 8; }
    else { drive = fcb[0]; nm = fcb + 1; }
    int d0 = drive == 0 ? dos_getdrive() : drive - 1;
    dpath p;
    p.d0 = d0;
    p.dirs = curdir_of(d0);
    dloc dir;
    if (int e = drive_dir(p, &dir)) { fail(e); return 0xFF; }
    name11 pat;
    memcpy(pat.data(), nm, 11);
    dentry hit;
    int found = 0;
    dir.ops->list(dir, 0, [&](const dentry &e) {
        if (!attrok(attr, e.attr) || !name_match(pat, e.name)) return true;
        hit = e;
        found = 1;
        return false;
    });
    if (!found) { fail(DOSERR_NOFILE); return 0xFF; }
    uint8_t *out = g_dta;
    uint8_t *ent;
    if (ext) {
        memset(out, 0, 8);
        out[0] = 0xFF;
        out[6] = attr;
        out[7] = uint8_t(d0 + 1);
        ent = out + 8;
    } else {
        out[0] = uint8_t(d0 + 1);
        ent = out + 1;
    }
    memset(ent, 0, DIR_LEN);
    memcpy(ent + DIR_NAME, hit.name.data(), 11);
    if (ent[DIR_NAME] == DIR_DELETED) ent[DIR_NAME] = DIR_E5NAME;
    ent[DIR_ATTR] = hit.attr;
    put16(ent + DIR_TIME, hit.time);
    put16(ent + DIR_DATE, hit.date);
    put16(ent + DIR_CLUSHI, hit.clus >> 16);
    put16(ent + DIR_CLUS, hit.clus);
    put32(ent + DIR_SIZE, hit.size);
    return 0;
}
