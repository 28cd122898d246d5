// The survey: the FAT copies read through the index's FAT reader, then one
// walk of every directory from the root that records the damage it meets and goes on.
#include "report/survey.h"
#include "diag/alloc.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "diskio/ondisk.h"
#include "index/direntry.h"
#include "index/fatcopy.h"
#include "index/fileindex.h"
#include "index/longname.h"
#include <cstring>

surveystate sv;

namespace {

// Marks in seen[] while lost chains are counted (record numbers stay far below them).
enum : uint32_t { LINKEDTO = 0xFFFFFFFE, COUNTED = 0xFFFFFFFF };
// Bytes of FAT read at a time; records, findings and cross-links at most.
enum : uint32_t { FATRUN = 32768, MAXTABLE = 1u << 24 };

}  // namespace

void surveyreset()
{
    memset(&sv, 0, sizeof sv);
}

void surveyfree()
{
    for (int k = 0; k < SV_MAXCOPIES; k++)
        if (sv.fat[k]) hugefree(sv.fat[k]);
    void *blocks[] = {sv.owner, sv.seen, sv.flags, sv.recs, sv.finds, sv.cross, sv.names, sv.gone};
    for (void *b : blocks)
        if (b) hugefree(b);
    surveyreset();
}

int fatkind(uint32_t v)
{
    // FAT32's marks are 28-bit: the top four bits of an entry are no part of its value.
    uint32_t eoc = sv.fatbits == 32 ? 0x0FFFFFF8 : fateoc(sv.fatbits);
    v = fatlink(v);
    if (v == 0) return V_FREE;
    if (v >= eoc) return V_EOC;
    if (v == eoc - 1) return V_BAD;
    if (v >= 2 && v <= sv.last) return V_LINK;
    return V_OUT;               // 1, reserved values, beyond the last cluster
}

uint32_t svclustsector(uint32_t c)
{
    return sv.datasec + (c - 2) * sv.clustsecs;
}

uint32_t svsectclust(uint32_t s)
{
    if (s < sv.datasec || !sv.clustsecs) return 0;
    uint32_t c = (s - sv.datasec) / sv.clustsecs + 2;
    return c <= sv.last ? c : 0;
}

void fatentryplace(int k, uint32_t c, uint32_t *sec, uint16_t *off)
{
    uint32_t at = fatoffset(sv.fatbits, c);
    uint32_t ss = diskinfo.secsize;
    *sec = sv.fatsec + (uint32_t)(k + sv.active) * sv.fatsecs + at / ss;
    *off = (uint16_t)(at % ss);
}

// A name of a path: a backslash of the name itself is written \x5C, as the output writes
// a control byte, so that a name holding the four characters \x07 never reads like a BEL
// byte and every other backslash is a separator. In a long path the bytes of a short
// name above 0x7E are written \xHH too: they are code page 437, not the UTF-8 of the
// long names around them.
static size_t pathname(char *dest, const char *name, size_t n, int escapehigh)
{
    size_t k = 0;
    for (size_t j = 0; j < n && name[j]; j++) {
        uint8_t c = (uint8_t)name[j];
        if (c == '\\' || (escapehigh && c > 0x7E)) {
            static const char hex[] = "0123456789ABCDEF";
            dest[k++] = '\\';
            dest[k++] = 'x';
            dest[k++] = hex[c >> 4];
            dest[k++] = hex[c & 15];
        } else {
            dest[k++] = (char)c;
        }
    }
    return k;
}

static const char *pathof(uint32_t rec, int islong, char *buf)
{
    if (rec == 0 || rec >= sv.nrecs) {
        strcpy(buf, "\\");
        return buf;
    }
    uint32_t chain[SV_MAXDEPTH + 2];
    int levels = 0;
    // Parents come before their children, so the climb ends; the bound keeps it short.
    for (uint32_t n = rec; n != 0 && levels < SV_MAXDEPTH + 2; n = sv.recs[n].parent < n ? sv.recs[n].parent : 0)
        chain[levels++] = n;
    size_t len = 0;
    for (int i = levels - 1; i >= 0; i--) {
        const survrec &r = sv.recs[chain[i]];
        static char name[4 * LN_TEXTMAX];
        size_t k = islong && r.lname ? pathname(name, sv.names + r.lname, LN_TEXTMAX, 0)
                                     : pathname(name, r.name, sizeof r.name - 1, islong);
        if (len + 1 + k >= SV_PATHMAX) break;
        buf[len++] = '\\';
        memcpy(buf + len, name, k);
        len += k;
    }
    buf[len] = 0;
    return buf;
}

const char *svpath(uint32_t rec)
{
    static char buf[SV_PATHMAX];
    return pathof(rec, 1, buf);
}

const char *svshort(uint32_t rec)
{
    static char buf[SV_PATHMAX];
    return pathof(rec, 0, buf);
}

namespace {

void found(int kind, int why, uint32_t cluster, uint32_t rec, uint32_t value, uint32_t extra)
{
    if (sv.nfinds == sv.findcap) {
        sv.findslost++;
        return;
    }
    sv.finds[sv.nfinds++] = {(uint8_t)kind, (uint8_t)why, cluster, rec, value, extra};
}

// ---- the FAT copies ------------------------------------------------------------------------

// Copy k into sv.fat[k]: an unreadable sector is a finding and its entries read as free.
int unreadable(uint32_t sector, int code, void *)
{
    found(FK_READ, W_UNREADABLE, 0, 0, sector, (uint32_t)code);
    noerror();
    return 1;
}

int store(uint32_t n, uint32_t v, void *copy)
{
    ((uint32_t *)copy)[n] = v;
    return 0;
}

void readfat(int k, uint8_t *sec, uint32_t bufsecs)
{
    fatcopy f{sv.fatbits, sv.fatsec + (uint32_t)(k + sv.active) * sv.fatsecs, sv.fatsecs, 0, sv.last,
              sec, bufsecs, unreadable, store, sv.fat[k]};
    fatload(f);
}

// ---- the walk --------------------------------------------------------------------------------

struct dirctx {
    uint32_t rec;               // the directory's record (0: the root)
    uint32_t start, parentstart;
    uint32_t index;             // entries met so far
    int ended;                  // the end-of-directory entry was met
    int depth;
    int read;                   // sectors of it read
    int gone;                   // a deleted directory: its entries are deleted ones
    uint8_t *buf;               // one sector
    longrun run;                // the long name being read
};

void readrun(dirctx &d, uint32_t first, uint32_t count);

// Where a long name goes into sv.names: 0 when it does not fit (the short name stands).
uint32_t keepname(const char *name)
{
    uint32_t n = (uint32_t)strlen(name) + 1;
    if (n == 1 || sv.namecap - sv.nnames < n) return 0;
    uint32_t at = sv.nnames;
    memcpy(sv.names + at, name, n);
    sv.nnames += n;
    return at;
}

// The long name and the lost first character that the decoder gave the entry.
struct longof {
    const char *name;
    uint8_t first;
};

uint32_t newrec(const direntry &e, uint32_t parent, uint32_t sec, uint16_t off, const longof &ln, int gone)
{
    if (sv.nrecs == sv.reccap) {
        if (!sv.recslost++) found(FK_WALK, W_MANYRECORDS, 0, 0, sv.reccap, 0);
        return 0;
    }
    uint32_t n = sv.nrecs++;
    survrec &r = sv.recs[n];
    memcpy(r.name, e.text, sizeof e.text);
    if (e.deleted) r.name[0] = ln.first ? (char)ln.first : '_';
    r.isdir = e.kind == DK_DIR;
    r.deleted = e.deleted || gone;
    r.attr = e.attr;
    r.time = e.time;
    r.date = e.date;
    r.lname = keepname(ln.name);
    r.parent = parent;
    r.entrysec = sec;
    r.entryoff = off;
    r.start = e.start;
    r.size = e.size;
    return n;
}

// Follows record r's chain from its start, claiming each cluster; a directory's
// clusters are read as they are claimed (dir set). The clusters in the chain. Record 0,
// the root, has a chain on FAT32 only, and owns and is named there as SV_ROOT.
uint32_t chain(uint32_t r, dirctx *dir)
{
    uint32_t who = r ? r : SV_ROOT;
    uint32_t c = sv.recs[r].start, prev = 0;
    uint32_t n = 0;
    for (;;) {
        uint32_t v = sv.fat[0][c];
        int k = fatkind(v);
        if (k == V_FREE || k == V_BAD) {
            // The link (or the entry's start) leads to a cluster no chain may hold.
            sv.flags[c] |= k == V_FREE ? CF_TOFREE : CF_TOBAD;
            if (prev) found(FK_CHAIN, k == V_FREE ? W_TOFREE : W_TOBAD, prev, who, c, 0);
            else found(FK_ENTRY, k == V_FREE ? W_STARTFREE : W_STARTBAD, c, who, c, 0);
            return n;
        }
        if (sv.seen[c] == who) {
            sv.flags[prev] |= CF_LOOP;
            found(FK_CHAIN, W_LOOP, prev, who, c, 0);
            return n;
        }
        sv.seen[c] = who;
        n++;
        if (!prev || c != prev + 1) sv.recs[r].runs++;
        if (sv.owner[c] == 0) {
            sv.owner[c] = who;
            sv.recs[r].owned++;
        } else {
            sv.flags[c] |= CF_CROSS;
            if (sv.ncross < sv.crosscap) sv.cross[sv.ncross++] = {c, who};
            else sv.crosslost++;
            // A directory is not read through another's clusters (that is how a loop of
            // directories would be read for ever); past the budget no chain goes on.
            if (dir || !sv.stepsleft) {
                if (dir && c == sv.recs[r].start) found(FK_ENTRY, W_DIRCROSS, c, who, sv.owner[c], 0);
                return n;
            }
        }
        if (dir && !dir->ended) readrun(*dir, svclustsector(c), sv.clustsecs);
        if (k == V_EOC) return n;
        if (k == V_OUT) {
            sv.flags[c] |= CF_LEAVES;
            found(FK_CHAIN, W_LEAVES, c, who, v, 0);
            return n;
        }
        if (sv.stepsleft && !--sv.stepsleft) found(FK_WALK, W_BUDGET, c, who, 8u * (sv.last + 2u), 0);
        prev = c;
        c = fatlink(v);
    }
}

void walksub(uint32_t r, const dirctx &parent)
{
    if (parent.depth + 1 > SV_MAXDEPTH) {
        found(FK_ENTRY, W_DEEP, sv.recs[r].start, r, SV_MAXDEPTH, 0);
        return;
    }
    dirctx d{};
    d.rec = r;
    d.start = sv.recs[r].start;
    // ".." names the root as 0, FAT32's root with its cluster chain too.
    d.parentstart = parent.rec ? parent.start : 0;
    d.depth = parent.depth + 1;
    d.buf = (uint8_t *)alloc(1, diskinfo.secsize);
    if (!d.buf) {
        noerror();
        found(FK_ENTRY, W_DEEP, d.start, r, (uint32_t)d.depth, 0);
        return;
    }
    chain(r, &d);
    if (d.read && d.index < 2) {
        // A directory too short for its "." and "..".
        if (d.index < 1) found(FK_ENTRY, W_DOT, d.start, r, 0, d.start);
        found(FK_ENTRY, W_DOTDOT, d.start, r, 0, d.parentstart);
    }
    freep(d.buf);
}

// A deleted directory: its first cluster, when that is still free and still begins with
// ".", read once (a deleted directory may name one read already).
void walkgone(uint32_t r, const dirctx &parent)
{
    uint32_t c = sv.recs[r].start;
    if (parent.depth + 1 > SV_MAXDEPTH || c < 2 || c > sv.last) return;
    if (fatkind(sv.fat[0][c]) != V_FREE || (sv.flags[c] & CF_GONEREAD)) return;
    sv.flags[c] |= CF_GONEREAD;
    dirctx d{};
    d.rec = r;
    d.start = c;
    d.depth = parent.depth + 1;
    d.gone = 1;
    d.buf = (uint8_t *)alloc(1, diskinfo.secsize);
    if (!d.buf) {
        noerror();
        return;
    }
    readrun(d, svclustsector(c), sv.clustsecs);
    freep(d.buf);
}

int isname(const direntry &e, const char *n11)
{
    return memcmp(e.name, n11, 8) == 0 && memcmp(e.ext, n11 + 8, 3) == 0;
}

void walkgone(uint32_t r, const dirctx &parent);

// A deleted entry, or any entry of a deleted directory: kept for what lists and
// recovers them; it owns nothing and is checked for nothing.
void goneentry(dirctx &d, const direntry &e, uint32_t sec, uint16_t off, const longof &ln)
{
    if (e.kind != DK_FILE && e.kind != DK_DIR) return;
    uint32_t r = newrec(e, d.rec, sec, off, ln, 1);
    if (r && e.kind == DK_DIR) walkgone(r, d);
}

// One entry of directory d at sector sec, byte off; drop: a long name before it that
// was dropped here (LR_), at dsec, doff.
void entry(dirctx &d, const direntry &e, uint32_t sec, uint16_t off, const longof &ln, int drop, uint32_t dsec,
           uint16_t doff)
{
    uint32_t index = d.index++;
    if (e.kind == DK_LONGNAME) return;
    uint32_t start = e.start;
    if (e.kind == DK_DOT) {
        // A subdirectory begins with "." (itself) and ".." (its parent, 0 for the root).
        if (d.rec == 0 || index > 1) return;
        const char *want = index == 0 ? ".          " : "..         ";
        uint32_t to = index == 0 ? d.start : d.parentstart;
        if (!isname(e, want) || start != to) found(FK_ENTRY, index == 0 ? W_DOT : W_DOTDOT, d.start, d.rec, start, to);
        return;
    }
    if (d.rec && index < 2) {
        // The place of "." or ".." holds something else.
        found(FK_ENTRY, index == 0 ? W_DOT : W_DOTDOT, d.start, d.rec, 0, index == 0 ? d.start : d.parentstart);
    }
    if (e.kind == DK_LABEL) {
        if (d.rec == 0 && !sv.label[0]) memcpy(sv.label, e.text, sizeof e.text);
        return;
    }
    int isdir = e.kind == DK_DIR;
    uint32_t size = e.size;
    uint32_t r = newrec(e, d.rec, sec, off, ln, 0);
    if (drop == LR_SEQUENCE || drop == LR_CHECKSUM)
        found(FK_ENTRY, drop == LR_SEQUENCE ? W_LONGSEQ : W_LONGSUM, 0, r, dsec, doff);
    if (!r || (start == 0 && !isdir && size == 0)) return;     // an empty file owns nothing
    if (start == 0) {
        found(FK_ENTRY, isdir ? W_DIRNOSTART : W_SIZENOCLUST, 0, r, size, 0);
        return;
    }
    if (start == 1 || start > sv.last) {
        found(FK_ENTRY, W_BADSTART, 0, r, start, sv.last);
        return;
    }
    if (isdir) {
        if (size) found(FK_ENTRY, W_DIRSIZE, start, r, size, 0);
        walksub(r, d);
        return;
    }
    uint32_t before = sv.nfinds;
    uint32_t n = chain(r, nullptr);
    // A chain that ended at a fault is named as such; only a whole chain is measured.
    bool whole = true;
    for (uint32_t i = before; i < sv.nfinds; i++)
        if (sv.finds[i].rec == r && sv.finds[i].kind != FK_WALK) whole = false;
    uint32_t cb = sv.clustsecs * diskinfo.secsize;
    uint32_t need = (uint32_t)(((uint64_t)size + cb - 1) / cb);
    if (whole && n != need && sv.stepsleft) found(FK_ENTRY, W_SIZE, start, r, need, n);
}

void readrun(dirctx &d, uint32_t first, uint32_t count)
{
    uint16_t ss = diskinfo.secsize;
    for (uint32_t i = 0; i < count && !d.ended; i++) {
        uint32_t s = first + i;
        int rc = diskio(READ_SECTOR, (int32_t)s, d.buf);
        d.read++;
        if (rc != 0) {
            found(FK_READ, W_UNREADABLE, 0, d.rec, s, (uint32_t)rc);
            noerror();
            d.index += ss / DE_LEN;
            continue;
        }
        // The entries of this sector are taken before a subdirectory reuses nothing of
        // d.buf: each level has its own buffer.
        for (uint16_t at = 0; at + DE_LEN <= ss; at += DE_LEN) {
            direntry e;
            decodeentry(d.buf + at, &e);
            if (sv.fatbits == 32) e.start |= (uint32_t)le16(d.buf + at + DE_CLUSTHI) << 16;
            char lname[LN_TEXTMAX];
            longof ln{lname, 0};
            uint32_t dsec = 0;
            uint16_t doff = 0;
            int drop = longentry(&d.run, d.buf + at, &e, s, at, lname, &ln.first, &dsec, &doff);
            // A run dropped at a short entry is named with it (entry); any other here.
            bool atshort = !e.deleted && !d.gone && (e.kind == DK_FILE || e.kind == DK_DIR);
            if (drop && !d.gone && (drop == LR_ORPHAN || !atshort)) {
                static const uint8_t whyof[] = {0, W_LONGORPHAN, W_LONGSEQ, W_LONGSUM};
                found(FK_ENTRY, whyof[drop], 0, 0, dsec, doff);
            }
            if (e.kind == DK_END) {
                d.ended = 1;
                return;
            }
            if (d.gone && d.index == 0 && e.kind != DK_DOT) {
                // What the deleted directory's cluster holds now is no directory.
                d.ended = 1;
                return;
            }
            if (e.deleted || d.gone) {
                d.index++;
                goneentry(d, e, s, at, ln);
                continue;
            }
            entry(d, e, s, at, ln, drop, dsec, doff);
        }
    }
}

// ---- after the walk -------------------------------------------------------------------------

void lostchains()
{
    uint32_t last = sv.last;
    for (uint32_t c = 2; c <= last; c++) {
        int k = fatkind(sv.fat[0][c]);
        if (!sv.owner[c] && (k == V_LINK || k == V_EOC || k == V_OUT)) sv.flags[c] |= CF_LOST;
    }
    for (uint32_t c = 2; c <= last; c++) {
        uint32_t v = fatlink(sv.fat[0][c]);
        if ((sv.flags[c] & CF_LOST) && fatkind(v) == V_LINK && (sv.flags[v] & CF_LOST)) sv.seen[v] = LINKEDTO;
    }
    // Chains from their heads first, then what is left: loops that no head leads into.
    for (int pass = 0; pass < 2; pass++) {
        for (uint32_t c = 2; c <= last; c++) {
            if (!(sv.flags[c] & CF_LOST) || sv.seen[c] == COUNTED || (pass == 0 && sv.seen[c] == LINKEDTO))
                continue;
            uint32_t n = 0;
            for (uint32_t t = c;;) {
                sv.seen[t] = COUNTED;
                n++;
                uint32_t v = fatlink(sv.fat[0][t]);
                if (fatkind(v) != V_LINK || !(sv.flags[v] & CF_LOST) || sv.seen[v] == COUNTED) break;
                t = v;
            }
            found(FK_LOST, W_LOSTCHAIN, c, 0, n, 0);
        }
    }
}

// The cross-links in cluster order, each cluster's together; seen[] of a cross-linked
// cluster then holds where its first one is. 0 when out of memory.
int sortcross()
{
    if (!sv.ncross) return 1;
    uint32_t slots = (uint32_t)sv.last + 1;
    uint32_t *at = (uint32_t *)hugealloc(slots + 1, 4);
    survcross *sorted = (survcross *)hugealloc(sv.ncross, sizeof(survcross));
    if (!at || !sorted) {
        if (at) hugefree(at);
        return 0;
    }
    for (uint32_t i = 0; i < sv.ncross; i++) at[sv.cross[i].cluster + 1]++;
    for (uint32_t c = 1; c <= slots; c++) at[c] += at[c - 1];
    for (uint32_t c = 0; c < slots; c++)
        if (sv.flags[c] & CF_CROSS) sv.seen[c] = at[c];
    for (uint32_t i = 0; i < sv.ncross; i++) sorted[at[sv.cross[i].cluster]++] = sv.cross[i];
    hugefree(at);
    hugefree(sv.cross);
    sv.cross = sorted;
    sv.crosscap = sv.ncross;
    return 1;
}

// FAT32's active-FAT flags from the boot record (0 when it cannot be read).
uint16_t extflags()
{
    uint8_t *b = (uint8_t *)alloc(1, diskinfo.secsize);
    if (!b) {
        noerror();
        return 0;
    }
    uint16_t f = diskio(READ_SECTOR, 0, b) == 0 ? le16(b + BPB_EXTFLAGS) : 0;
    noerror();
    freep(b);
    return f;
}

}  // namespace

int survey()
{
    surveyfree();
    const drivemodel &m = diskinfo;
    // The layout of the logged drive, counted in 32 bits: the model's own layout fields
    // are 16 bits and wrap on a disk whose system area or cluster count outgrows them
    // (logging still opens it, to be repaired), and a report must name the sectors and
    // clusters that are really there.
    widelayout l;
    layoutof(m, &l);
    sv.fatsec = l.fatsec;
    sv.rootsec = l.rootsec;
    sv.rootsecs = l.rootsecs;
    sv.datasec = l.datasec;
    sv.fatsecs = m.fatsecs;
    sv.clustsecs = m.clustsecs;
    sv.nsectors = m.nsectors;
    sv.count = l.clusters;
    sv.fatbits = l.fatbits;
    sv.ncopies = m.nfats < SV_MAXCOPIES ? (int)m.nfats : (int)SV_MAXCOPIES;
    if (sv.fatbits == 32) {
        // The root is a chain in the data area: no sectors of its own.
        sv.rootclust = l.rootclust;
        sv.rootsec = sv.datasec;
        sv.rootsecs = 0;
        // With mirroring off only the active copy is kept: it is the FAT, and the others
        // are no copies of it.
        uint16_t flags = extflags();
        if ((flags & 0x80) && (flags & 0x0F) < m.nfats) {
            sv.active = flags & 0x0F;
            sv.ncopies = 1;
        }
    }
    // Cluster numbers stop below the bad mark of FAT16 (of FAT32), whatever the layout says.
    uint32_t top = sv.fatbits == 32 ? 0x0FFFFFF6u : 0xFFF6u;
    uint32_t last = sv.count + 1 > top ? top : sv.count + 1;
    sv.last = last;
    uint32_t slots = last + 1;

    for (int k = 0; k < (sv.ncopies ? sv.ncopies : 1); k++)
        if (!(sv.fat[k] = (uint32_t *)hugealloc(slots, 4))) return 0;
    // Every entry has a record, deleted ones and empty files too. The capacities are
    // reserved, not filled: a FAT32 drive of many millions of clusters reserves no more
    // than MAXTABLE of each (what does not fit is counted).
    sv.reccap = 2 * last + 8196 < MAXTABLE ? 2 * last + 8196 : MAXTABLE;
    sv.findcap = 2 * (last + 2) + 256 < MAXTABLE ? 2 * (last + 2) + 256 : MAXTABLE;
    sv.crosscap = last + 2 < MAXTABLE ? last + 2 : MAXTABLE;
    if (!(sv.owner = (uint32_t *)hugealloc(slots, 4)) || !(sv.seen = (uint32_t *)hugealloc(slots, 4)) ||
        !(sv.flags = (uint8_t *)hugealloc(slots, 1)) ||
        !(sv.recs = (survrec *)hugealloc(sv.reccap, sizeof(survrec))) ||
        !(sv.finds = (survfind *)hugealloc(sv.findcap, sizeof(survfind))) ||
        !(sv.cross = (survcross *)hugealloc(sv.crosscap, sizeof(survcross))))
        return 0;
    // Long names of 24 bytes on average for every record; past that the short ones stand.
    sv.namecap = 24 * sv.reccap;
    if (!(sv.names = (char *)hugealloc(sv.namecap, 1))) return 0;
    sv.nnames = 1;
    sv.stepsleft = 8u * (last + 2);

    // The FAT is read in runs of sectors (12-bit entries one sector at a time, as ever).
    uint32_t bufsecs = sv.fatbits == 12 ? 1 : FATRUN / m.secsize ? FATRUN / m.secsize : 1;
    uint8_t *fatbuf = (uint8_t *)alloc(1, (uint16_t)(bufsecs * m.secsize));
    if (!fatbuf) return 0;
    for (int k = 0; k < sv.ncopies; k++) readfat(k, fatbuf, bufsecs);
    freep(fatbuf);
    for (int k = 1; k < sv.ncopies; k++)
        for (uint32_t c = 2; c <= last; c++)
            if (sv.fat[k][c] != sv.fat[0][c]) sv.flags[c] |= CF_DIFFERS;

    uint8_t *sec = (uint8_t *)alloc(1, m.secsize);
    if (!sec) return 0;
    // Record 0 is the root, as in the index.
    sv.nrecs = 1;
    strcpy(sv.recs[0].name, "\\");
    sv.recs[0].isdir = 1;
    dirctx root{};
    root.buf = sec;
    if (sv.fatbits != 32) {
        readrun(root, sv.rootsec, sv.rootsecs);
    } else if (sv.rootclust >= 2 && sv.rootclust <= last) {
        // (A root cluster that names none is the boot record's fault: the check says so.)
        sv.recs[0].start = root.start = sv.rootclust;
        chain(0, &root);
    }
    freep(sec);
    lostchains();
    if (!sortcross()) return 0;
    sv.built = 1;
    return 1;
}
