// --check: the boot record rule by rule, the FAT copies entry by entry, then what the
// survey met: unreadable sectors, broken chains, entries that cannot be right,
// clusters with two owners, lost chains.
#include "report/check.h"
#include "report/out.h"
#include "report/report.h"
#include "report/survey.h"
#include "diag/alloc.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "diskio/ondisk.h"
#include "platform/rtl.h"
#include <cstring>

const char *const checkcols[NCHECKCOLS] = {"kind", "sector", "offset", "cluster",
                                           "field", "value", "owner", "why"};

static const char *const kindnames[] = {"read", "fat", "chain", "cross", "lost", "entry", "walk"};
static_assert(sizeof kindnames / sizeof kindnames[0] == FK_WALK + 1);

// One record; cluster 0 and a null text stand for none.
static void row(const char *kind, int hasplace, uint32_t sec, uint32_t off, uint16_t cluster,
                const char *field, const char *value, const char *owner, const char *why)
{
    outtext(kind);
    if (hasplace) {
        outnum(sec);
        outnum(off);
    } else {
        outnone();
        outnone();
    }
    if (cluster) outnum(cluster);
    else outnone();
    const char *texts[] = {field, value, owner, why};
    for (const char *t : texts) {
        if (t) outtext(t);
        else outnone();
    }
    outend();
}

static void fatvalue(char *buf, size_t size, uint32_t v)
{
    rt_snprintf(buf, size, sv.fatbits == 12 ? "0x%03lX" : "0x%04lX", (unsigned long)v);
}

// Entry by entry: every cluster (and the two reserved entries) on which a copy differs
// from FAT 1, with the value in each copy.
static int fatcompare(const bootview *boot)
{
    int n = 0;
    if (sv.ncopies < 2) return 0;
    char field[48], value[64];
    size_t at = 0;
    for (int k = 0; k < sv.ncopies && at + 8 < sizeof field; k++)
        at += (size_t)rt_snprintf(field + at, sizeof field - at, k ? ", FAT %d" : "FAT %d", k + 1);
    for (uint32_t c = 0; c <= sv.last; c++) {
        int differs = 0;
        for (int k = 1; k < sv.ncopies; k++) differs |= sv.fat[k][c] != sv.fat[0][c];
        if (!differs) continue;
        at = 0;
        for (int k = 0; k < sv.ncopies; k++) {
            if (k) at += (size_t)rt_snprintf(value + at, sizeof value - at, ", ");
            fatvalue(value + at, sizeof value - at, sv.fat[k][c]);
            at = strlen(value);
        }
        uint32_t sec;
        uint16_t off;
        fatentryplace(0, (uint16_t)c, &sec, &off);
        row("fat", 1, sec, off, (uint16_t)c, field, value, c >= 2 ? ownertext((uint16_t)c) : nullptr,
            "the FAT copies differ");
        n++;
    }
    if (boot && sv.ncopies && (sv.fat[0][0] & 0xFF) != boot->media) {
        char why[80];
        rt_snprintf(why, sizeof why, "FAT 1 begins with 0x%02X, the media descriptor is 0x%02X",
                    (unsigned)(sv.fat[0][0] & 0xFF), (unsigned)boot->media);
        fatvalue(value, sizeof value, sv.fat[0][0]);
        row("fat", 1, sv.fatsec, 0, 0, "FAT 1 entry 0", value, nullptr, why);
        n++;
    }
    return n;
}

static void finding(const survfind &f)
{
    char value[32], why[200], owner[SV_PATHMAX];
    const char *kind = kindnames[f.kind];
    const survrec *r = f.rec && f.rec < sv.nrecs ? &sv.recs[f.rec] : nullptr;
    strcpy(owner, r ? svpath(f.rec) : "-");
    uint32_t sec = 0, fsec;
    uint16_t off = 0;
    int placed = 0;
    const char *field = nullptr;
    value[0] = 0;
    // FAT findings lie at the entry of their cluster, entry findings at the directory entry.
    auto atfat = [&](uint16_t c) { fatentryplace(0, c, &fsec, &off); sec = fsec; placed = 1; };
    auto atentry = [&]() { if (r) { sec = r->entrysec; off = r->entryoff; placed = 1; } };
    switch (f.why) {
    case W_UNREADABLE:
        sec = f.value;
        placed = 1;
        field = "sector";
        rt_snprintf(why, sizeof why, "the sector cannot be read: %s", diskmsgtext((int)f.extra));
        break;
    case W_LOOP:
    case W_LEAVES:
    case W_TOFREE:
    case W_TOBAD:
        atfat(f.cluster);
        field = "next cluster";
        fatvalue(value, sizeof value, sv.fat[0][f.cluster]);
        if (f.why == W_LOOP) rt_snprintf(why, sizeof why, "the chain loops back to cluster %lu", (unsigned long)f.value);
        else if (f.why == W_TOFREE) rt_snprintf(why, sizeof why, "the chain runs into cluster %lu, which is free", (unsigned long)f.value);
        else if (f.why == W_TOBAD) rt_snprintf(why, sizeof why, "the chain runs into cluster %lu, which is marked bad", (unsigned long)f.value);
        else if (f.value == 1) rt_snprintf(why, sizeof why, "the link is 1, which names no cluster");
        else rt_snprintf(why, sizeof why, "the chain leaves the data area: its clusters are 2..%u", (unsigned)sv.last);
        break;
    case W_STARTFREE:
    case W_STARTBAD:
    case W_BADSTART:
    case W_DIRNOSTART:
    case W_DIRCROSS:
        atentry();
        field = "start cluster";
        rt_snprintf(value, sizeof value, "%lu", (unsigned long)(r ? r->start : 0));
        if (f.why == W_STARTFREE) strcpy(why, "the first cluster is free in the FAT");
        else if (f.why == W_STARTBAD) strcpy(why, "the first cluster is marked bad in the FAT");
        else if (f.why == W_DIRNOSTART) strcpy(why, "a directory without a cluster");
        else if (f.why == W_DIRCROSS) {
            rt_snprintf(why, sizeof why, "the directory's cluster belongs to %s: it is not read again", svpath(f.value));
        } else rt_snprintf(why, sizeof why, "names no cluster: the clusters are 2..%u", (unsigned)sv.last);
        break;
    case W_SIZE:
    case W_SIZENOCLUST:
    case W_DIRSIZE:
        atentry();
        field = "size";
        rt_snprintf(value, sizeof value, "%lu", (unsigned long)(r ? r->size : 0));
        if (f.why == W_SIZE)
            rt_snprintf(why, sizeof why, "the size needs %lu clusters, the chain has %lu", (unsigned long)f.value,
                        (unsigned long)f.extra);
        else if (f.why == W_SIZENOCLUST) strcpy(why, "a size, but no cluster");
        else strcpy(why, "a directory's size must be 0");
        break;
    case W_DOT:
    case W_DOTDOT:
        // The two entries open the directory's first cluster.
        sec = svclustsector(f.cluster);
        off = f.why == W_DOT ? 0 : 32;
        placed = 1;
        field = f.why == W_DOT ? "." : "..";
        rt_snprintf(value, sizeof value, "%lu", (unsigned long)f.value);
        rt_snprintf(why, sizeof why, f.why == W_DOT ? "\".\" must name the directory's own cluster %lu"
                                                    : "\"..\" must name the parent's cluster %lu (0: the root)",
                    (unsigned long)f.extra);
        break;
    case W_DEEP:
        atentry();
        rt_snprintf(why, sizeof why, "nested deeper than %lu directories: it is not read", (unsigned long)f.value);
        break;
    case W_BUDGET:
        rt_snprintf(why, sizeof why, "the chains took %lu steps: from here a chain stops where it meets another",
                    (unsigned long)f.value);
        break;
    case W_LOSTCHAIN:
        atfat(f.cluster);
        field = "clusters";
        rt_snprintf(value, sizeof value, "%lu", (unsigned long)f.value);
        strcpy(owner, "lost");
        rt_snprintf(why, sizeof why, "a chain of %lu cluster%s from cluster %u that no entry leads to",
                    (unsigned long)f.value, f.value == 1 ? "" : "s", (unsigned)f.cluster);
        break;
    case W_MANYRECORDS:
        rt_snprintf(why, sizeof why, "more than %lu entries: the rest are not surveyed", (unsigned long)f.value);
        break;
    default:
        strcpy(why, "?");
        break;
    }
    row(kind, placed, sec, off, f.cluster, field, value[0] ? value : nullptr, owner, why);
}

static int findings()
{
    int n = 0;
    // In the order met, the cross-links in cluster order, the lost chains last (they are
    // known once the walk is done).
    for (int pass = 0; pass < 2; pass++) {
        for (uint32_t i = 0; i < sv.nfinds; i++) {
            const survfind &f = sv.finds[i];
            if ((f.kind == FK_LOST) != (pass == 1)) continue;
            finding(f);
            n++;
        }
        if (pass) break;
        for (uint32_t i = 0; i < sv.ncross; i++) {
            const survcross &x = sv.cross[i];
            char owners[2 * SV_PATHMAX + 4];
            strcpy(owners, svpath(sv.owner[x.cluster]));
            strcat(owners, " | ");
            strcat(owners, svpath(x.rec));
            uint32_t sec;
            uint16_t off;
            fatentryplace(0, x.cluster, &sec, &off);
            row("cross", 1, sec, off, x.cluster, "owners", nullptr, owners, "the cluster is in two chains");
            n++;
        }
    }
    uint32_t lost = sv.findslost + sv.crosslost;
    if (lost) {
        char why[80];
        rt_snprintf(why, sizeof why, "%lu more findings are not listed", (unsigned long)lost);
        row("walk", 0, 0, 0, 0, nullptr, nullptr, nullptr, why);
        n++;
    }
    return n;
}

// The last sector the boot record claims, read: 1 when it cannot be (beyond what a
// sector number of diskio reaches, no medium has it).
static int lastunread(uint32_t total, uint8_t *buf)
{
    if (!total) return 0;
    if (total - 1 > 0x7FFFFFFF) return 1;
    int r = diskio(READ_SECTOR, (int32_t)(total - 1), buf);
    noerror();
    return r != 0;
}

int checkreport(int json)
{
    outstart(checkcols, NCHECKCOLS, json);
    int n = 0;
    uint8_t *b = (uint8_t *)alloc(1, diskinfo.secsize);
    uint8_t *t = b ? (uint8_t *)alloc(1, diskinfo.secsize) : nullptr;
    if (!t) {
        if (b) freep(b);
        outmsg("not enough memory for the check");
        return RPT_FAILED;
    }
    bootview v{};
    int rc = diskio(READ_SECTOR, 0, b);
    if (rc != 0) {
        noerror();
        survfind f{FK_READ, W_UNREADABLE, 0, 0, 0, (uint32_t)rc};
        finding(f);
        n++;
    } else {
        v.b = b;
        v.len = diskinfo.secsize;
        v.drivesecsize = diskinfo.secsize;
        bootderive(v);
        v.lastunread = lastunread(v.total, t);
        n += bootrules(v);
    }
    n += fatcompare(rc == 0 ? &v : nullptr);
    n += findings();
    freep(t);
    freep(b);
    return n ? RPT_FOUND : RPT_NOTHING;
}

// A drive that cannot be logged: its boot record alone, and why logging failed.
int checkunlogged(int json, int drive, const char *why)
{
    outstart(checkcols, NCHECKCOLS, json);
    enum { MAXSECTOR = 4096 };
    uint8_t *b = (uint8_t *)alloc(1, MAXSECTOR);
    if (!b) {
        outmsg("not enough memory for the check");
        return RPT_FAILED;
    }
    int r = absreadbig(0x25, drive - 1, 0, b);
    if (r != -1) r = absread(0x25, drive - 1, 0, b);
    if (r != -1) {
        freep(b);
        outmsg("%c: the drive cannot be read: %s", 'A' + drive - 1, diskmsgtext(r));
        return RPT_FAILED;
    }
    bootview v{};
    v.b = b;
    // The sector size DOS moves is not known here: the boot record's own, when it is one.
    uint16_t bps = le16(b + BPB_SECSIZE);
    v.len = bps >= 512 && bps <= MAXSECTOR && !(bps & (bps - 1)) ? bps : 512;
    bootderive(v);
    bootrules(v);
    char text[140];
    rt_snprintf(text, sizeof text, "the drive cannot be logged: %s", why);
    row("log", 0, 0, 0, 0, nullptr, nullptr, nullptr, text);
    freep(b);
    return RPT_FOUND;
}
