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
#include "platform/dos.h"
#include "platform/rtl.h"
#include <cstring>

const char *const checkcols[NCHECKCOLS] = {"kind", "sector", "offset", "cluster",
                                           "field", "value", "owner", "why", "short"};

// Indexed by a finding's kind, so the order must follow the FK_ values; the assertion checks the
// number of names, not their order.
static const char *const kindnames[] = {"read", "fat", "chain", "cross", "lost", "entry", "walk"};
static_assert(sizeof kindnames / sizeof kindnames[0] == FK_WALK + 1);

void checkrow(const char *kind, int hasplace, uint32_t sec, uint32_t off, uint32_t cluster, const char *field,
              const char *value, const char *owner, const char *why, const char *shortowner)
{
    outtext(kind);
    if (hasplace) {
        outnum(sec);
        outnum(off);
        if (onpartition()) outnum(diskorigin() + (uint64_t)sec * diskinfo.secsize + off);
    } else {
        outnone();
        outnone();
        if (onpartition()) outnone();
    }
    if (cluster) outnum(cluster);
    else outnone();
    const char *texts[] = {field, value, owner, why, shortowner ? shortowner : owner};
    for (const char *t : texts) {
        if (t == owner && t) outtextu(t);
        else if (t) outtext(t);
        else outnone();
    }
    outend();
}

static void fatvalue(char *buf, size_t size, uint32_t v)
{
    rt_snprintf(buf, size, sv.fatbits == 12 ? "0x%03lX" : sv.fatbits == 32 ? "0x%08lX" : "0x%04lX", (unsigned long)v);
}

namespace {

// Where a finding lies: its sector and offset columns.
enum {
    AT_NONE,
    AT_SECTOR,                  // the sector in value
    AT_FAT,                     // the FAT 1 entry of its cluster
    AT_ENTRY,                   // the directory entry of its record
    AT_DOT, AT_DOTDOT,          // the "." or ".." entry: the first two of the directory's cluster
    AT_PLACE,                   // the sector in value, the offset in extra
};
// What its value column shows.
enum {
    VAL_NONE,
    VAL_LINK,                   // FAT 1's entry of its cluster
    VAL_START, VAL_SIZE,        // the start cluster or the size of its record
    VAL_VALUE,                  // the number it carries
};
// The number its text shows with %lu.
enum { N_VALUE, N_EXTRA, N_LAST };

// One row a reason (W_), at its own index; say, when there is one, writes a text that
// needs more than one number.
struct findrow {
    uint8_t why, at, val, num;
    const char *field;          // null: none
    const char *owner;          // null: its record's path ("-" without one)
    const char *text;
    void (*say)(const survfind &f, char *why, size_t size);
};

constexpr findrow findrows[] = {
    // why          where      value      number   field            owner    text, or say for more than a number
    {W_UNREADABLE,  AT_SECTOR, VAL_NONE,  N_VALUE, "sector",        nullptr, nullptr,
     [](const survfind &f, char *why, size_t size) {
         rt_snprintf(why, size, "the sector cannot be read: %s", diskmsgtext((int)f.extra));
     }},
    {W_DIFFERS,     AT_FAT,    VAL_NONE,  N_VALUE, nullptr,         nullptr, "the FAT copies differ", nullptr},
    {W_MEDIA,       AT_FAT,    VAL_LINK,  N_VALUE, "FAT 1 entry 0", nullptr, nullptr,
     [](const survfind &f, char *why, size_t size) {
         rt_snprintf(why, size, "FAT 1 begins with 0x%02X, the media descriptor is 0x%02X", (unsigned)f.value,
                     (unsigned)f.extra);
     }},
    {W_LOOP,        AT_FAT,    VAL_LINK,  N_VALUE, "next cluster",  nullptr, "the chain loops back to cluster %lu", nullptr},
    {W_LEAVES,      AT_FAT,    VAL_LINK,  N_VALUE, "next cluster",  nullptr, nullptr,
     [](const survfind &f, char *why, size_t size) {
         if (f.value == 1) rt_snprintf(why, size, "the link is 1, which names no cluster");
         else rt_snprintf(why, size, "the chain leaves the data area: its clusters are 2..%u", (unsigned)sv.last);
     }},
    {W_TOFREE,      AT_FAT,    VAL_LINK,  N_VALUE, "next cluster",  nullptr, "the chain runs into cluster %lu, which is free", nullptr},
    {W_TOBAD,       AT_FAT,    VAL_LINK,  N_VALUE, "next cluster",  nullptr, "the chain runs into cluster %lu, which is marked bad",
     nullptr},
    {W_STARTFREE,   AT_ENTRY,  VAL_START, N_VALUE, "start cluster", nullptr, "the first cluster is free in the FAT", nullptr},
    {W_STARTBAD,    AT_ENTRY,  VAL_START, N_VALUE, "start cluster", nullptr, "the first cluster is marked bad in the FAT", nullptr},
    {W_BADSTART,    AT_ENTRY,  VAL_START, N_LAST,  "start cluster", nullptr, "names no cluster: the clusters are 2..%lu", nullptr},
    {W_SIZE,        AT_ENTRY,  VAL_SIZE,  N_VALUE, "size",          nullptr, nullptr,
     [](const survfind &f, char *why, size_t size) {
         rt_snprintf(why, size, "the size needs %lu clusters, the chain has %lu", (unsigned long)f.value,
                     (unsigned long)f.extra);
     }},
    {W_SIZENOCLUST, AT_ENTRY,  VAL_SIZE,  N_VALUE, "size",          nullptr, "a size, but no cluster", nullptr},
    {W_DIRNOSTART,  AT_ENTRY,  VAL_START, N_VALUE, "start cluster", nullptr, "a directory without a cluster", nullptr},
    {W_DIRSIZE,     AT_ENTRY,  VAL_SIZE,  N_VALUE, "size",          nullptr, "a directory's size must be 0", nullptr},
    {W_DOT,         AT_DOT,    VAL_VALUE, N_EXTRA, ".",             nullptr, "\".\" must name the directory's own cluster %lu",
     nullptr},
    {W_DOTDOT,      AT_DOTDOT, VAL_VALUE, N_EXTRA, "..",            nullptr, "\"..\" must name the parent's cluster %lu (0: the root)",
     nullptr},
    {W_DIRCROSS,    AT_ENTRY,  VAL_START, N_VALUE, "start cluster", nullptr, nullptr,
     [](const survfind &f, char *why, size_t size) {
         rt_snprintf(why, size, "the directory's cluster belongs to %s: it is not read again", svpath(f.value));
     }},
    {W_DEEP,        AT_ENTRY,  VAL_NONE,  N_VALUE, nullptr,         nullptr, "nested deeper than %lu directories: it is not read",
     nullptr},
    {W_BUDGET,      AT_NONE,   VAL_NONE,  N_VALUE, nullptr,         nullptr,
     "the chains took %lu steps: from here a chain stops where it meets another", nullptr},
    {W_CROSS,       AT_FAT,    VAL_NONE,  N_VALUE, "owners",        nullptr, "the cluster is in two chains", nullptr},
    {W_LOSTCHAIN,   AT_FAT,    VAL_VALUE, N_VALUE, "clusters",      "lost",  nullptr,
     [](const survfind &f, char *why, size_t size) {
         rt_snprintf(why, size, "a chain of %lu cluster%s from cluster %u that no entry leads to",
                     (unsigned long)f.value, f.value == 1 ? "" : "s", (unsigned)f.cluster);
     }},
    {W_MANYRECORDS, AT_NONE,   VAL_NONE,  N_VALUE, nullptr,         nullptr, "more than %lu entries: the rest are not surveyed", nullptr},
    {W_LONGORPHAN,  AT_PLACE,  VAL_NONE,  N_VALUE, "long name",     nullptr, "a long name with no short entry after it: ignored", nullptr},
    {W_LONGSEQ,     AT_PLACE,  VAL_NONE,  N_VALUE, "long name",     nullptr, "the long name's pieces are out of sequence: ignored", nullptr},
    {W_LONGSUM,     AT_PLACE,  VAL_NONE,  N_VALUE, "long name",     nullptr, "the long name's checksum does not match the short name: ignored", nullptr},
};
static_assert(sizeof findrows / sizeof findrows[0] == NWHY);
constexpr bool inorder()
{
    for (int i = 0; i < NWHY; i++)
        if (findrows[i].why != i) return false;
    return true;
}
static_assert(inorder(), "a row of findrows out of its W_ place");

}  // namespace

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
        fatentryplace(0, c, &sec, &off);
        char shortowner[SV_PATHMAX];
        strcpy(shortowner, c >= 2 ? ownershort(c) : "-");
        checkrow("fat", 1, sec, off, c, field, value, c >= 2 ? ownertext(c) : nullptr,
            findrows[W_DIFFERS].text, c >= 2 ? shortowner : nullptr);
        n++;
    }
    if (boot && sv.ncopies && (sv.fat[0][0] & 0xFF) != boot->media) {
        char why[80];
        const findrow &d = findrows[W_MEDIA];
        d.say(survfind{FK_FAT, W_MEDIA, 0, 0, (uint32_t)(sv.fat[0][0] & 0xFF), boot->media}, why, sizeof why);
        fatvalue(value, sizeof value, sv.fat[0][0]);
        uint32_t sec;
        uint16_t off;
        fatentryplace(0, 0, &sec, &off);
        checkrow("fat", 1, sec, off, 0, d.field, value, nullptr, why);
        n++;
    }
    return n;
}

static void finding(const survfind &f)
{
    char value[32], why[200], owner[SV_PATHMAX];
    const survrec *r = f.rec && f.rec < sv.nrecs ? &sv.recs[f.rec] : nullptr;
    if (f.why >= NWHY) {
        checkrow(kindnames[f.kind], 0, 0, 0, f.cluster, nullptr, nullptr, r ? svpath(f.rec) : "-", "?",
            r ? svshort(f.rec) : "-");
        return;
    }
    const findrow &d = findrows[f.why];
    // The root of a FAT32 drive has a chain: its findings are the root's.
    int named = r || f.rec == SV_ROOT;
    strcpy(owner, d.owner ? d.owner : named ? svpath(f.rec) : "-");
    uint32_t sec = 0;
    uint16_t off = 0;
    int placed = 1;
    switch (d.at) {
    case AT_SECTOR: sec = f.value; break;
    case AT_PLACE: sec = f.value, off = (uint16_t)f.extra; break;
    case AT_FAT: fatentryplace(0, f.cluster, &sec, &off); break;
    case AT_ENTRY:
        // The root has no entry: its start cluster is the boot record's field.
        placed = named;
        if (r) sec = r->entrysec, off = r->entryoff;
        else if (named) sec = 0, off = BPB_ROOTCLUST;
        break;
    case AT_DOT:
    case AT_DOTDOT:
        sec = svclustsector(f.cluster);
        off = d.at == AT_DOT ? 0 : DE_LEN;
        break;
    default: placed = 0; break;
    }
    value[0] = 0;
    switch (d.val) {
    case VAL_LINK: fatvalue(value, sizeof value, sv.fat[0][f.cluster]); break;
    case VAL_START: rt_snprintf(value, sizeof value, "%lu", (unsigned long)(r ? r->start : named ? sv.rootclust : 0)); break;
    case VAL_SIZE: rt_snprintf(value, sizeof value, "%lu", (unsigned long)(r ? r->size : 0)); break;
    case VAL_VALUE: rt_snprintf(value, sizeof value, "%lu", (unsigned long)f.value); break;
    }
    if (d.say) {
        d.say(f, why, sizeof why);
    } else {
        uint32_t n = d.num == N_EXTRA ? f.extra : d.num == N_LAST ? sv.last : f.value;
        rt_snprintf(why, sizeof why, d.text, (unsigned long)n);
    }
    checkrow(kindnames[f.kind], placed, sec, off, f.cluster, d.field, value[0] ? value : nullptr, owner, why,
        d.owner ? d.owner : named ? svshort(f.rec) : "-");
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
            char owners[2 * SV_PATHMAX + 4], shortowners[2 * SV_PATHMAX + 4];
            strcpy(owners, svpath(sv.owner[x.cluster]));
            strcat(owners, " | ");
            strcat(owners, svpath(x.rec));
            strcpy(shortowners, svshort(sv.owner[x.cluster]));
            strcat(shortowners, " | ");
            strcat(shortowners, svshort(x.rec));
            uint32_t sec;
            uint16_t off;
            fatentryplace(0, x.cluster, &sec, &off);
            checkrow("cross", 1, sec, off, x.cluster, findrows[W_CROSS].field, nullptr, owners, findrows[W_CROSS].text,
                shortowners);
            n++;
        }
    }
    uint32_t lost = sv.findslost + sv.crosslost;
    if (lost) {
        char why[80];
        rt_snprintf(why, sizeof why, "%lu more findings are not listed", (unsigned long)lost);
        checkrow("walk", 0, 0, 0, 0, nullptr, nullptr, nullptr, why);
        n++;
    }
    return n;
}

// The last sector the boot record claims, read: 1 when it cannot be (beyond what a
// sector number of diskio reaches, no medium has it).
static int lastunread(uint32_t total, uint8_t *buf)
{
    // A total of 0 has a rule of its own, and total - 1 would wrap.
    if (!total) return 0;
    if (total - 1 > 0x7FFFFFFF) return 1;
    int r = diskio(READ_SECTOR, (int32_t)(total - 1), buf);
    noerror();
    return r != 0;
}

// The check's header says what holds a drive inside a disk-image container (not in JSON).
static void checkstart(int json, int drive)
{
    char container[24];
    if (!json && dos_container(drive, container, sizeof container)) {
        char line[80];
        // "an E01", "an IMD": the names are said letter by letter, or as words
        const char *an = strchr("AEIOU", container[0]) ? "an" : "a";
        rt_snprintf(line, sizeof line, "# drive %c: is the disk inside %s %s container", 'A' + drive, an, container);
        outline(line);
    }
    reportstart(checkcols, NCHECKCOLS, 2, json);
}

int checkreport(int json)
{
    checkstart(json, dos_getdrive());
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
        n += fat32records(v, t);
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
    checkstart(json, drive - 1);
    enum { MAXSECTOR = 4096 };
    uint8_t *b = (uint8_t *)alloc(1, MAXSECTOR);
    if (!b) {
        outmsg("not enough memory for the check");
        return RPT_FAILED;
    }
    int r = absreadbig(0x25, drive - 1, 0, b);
    if (r != -1) r = absread(0x25, drive - 1, 0, b);
    if (r != -1) r = absreadext(0x25, drive - 1, 0, b);    // DOS 7.1 on a FAT32 drive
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
    checkrow("log", 0, 0, 0, 0, nullptr, nullptr, nullptr, text);
    freep(b);
    return RPT_FOUND;
}
