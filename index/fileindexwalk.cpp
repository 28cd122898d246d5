// The directory walk of the file index: every entry of every directory gets a record,
// and the clusters of its chain get that record's number in clustmap.
//
// A chain that runs into a cluster already walked (a cross-link or a loop) goes on
// through the record number found there as if it were a cluster number; every step
// overwrites one entry with the current record, so such a walk comes back to the
// cluster that bears the current number and stops with "FAT Phase Error", or ends at
// an entry that is no cluster. A directory that names an ancestor's cluster is read
// again and again, adding records until "More files than FAT". On top of that, so that
// no crafted disk can make the walk run on or write outside its tables:
//   - a link is followed only to a cluster of 2..maxclust;
//   - the chain steps of the whole walk are bounded by four times the cluster count
//     (a consistent disk needs fewer than the count), then "FAT Phase Error";
//   - a directory chain whose cluster names itself stops with "FAT Phase Error", as a
//     file's does;
//   - the directory sectors read are bounded by the drive's sector count (a consistent
//     disk reads each directory sector once), then "FAT Phase Error";
//   - directories nest at most MAXDEPTH deep (one sector buffer a level on the heap),
//     then "More files than FAT", the error a directory loop ends with;
//   - a record is written only below filecap; the table grows up to its bound, then
//     "More files than FAT" (growfiles).
#include "index/fileindex.h"
#include "index/direntry.h"
#include "config/settings.h"
#include "console/console.h"
#include "diag/alloc.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "diskio/ondisk.h"
#include "diskio/position.h"
#include <cstring>

namespace {

enum {
    MAXDEPTH = 64,
};

uint16_t spinner;        // position in the spinner; never reset
uint32_t stepsleft;      // chain steps the walk may still take
uint32_t sectsleft;      // directory sectors it may still read
unsigned depth;          // directories open above the one being read
// A bit a cluster: the walk gave it an owner. FAT12/16's fits here; FAT32's is a huge
// block for the build.
uint8_t reached16[0x10000 / 8];
uint8_t *reached = reached16;

int walkerr(int code)
{
    seterr(nullptr, "files", code, "getdir");
    return 0;
}

}  // namespace

// Starts the budgets of one build.
int walkreset()
{
    stepsleft = 4u * ((uint32_t)diskinfo.maxclust + 2);
    sectsleft = diskinfo.nsectors;
    depth = 0;
    memset(reached16, 0, sizeof reached16);
    reached = reached16;
    if (diskinfo.fatbits == 32) {
        // A step a cluster of the chains and the root's; the budget must not wrap.
        stepsleft = diskinfo.maxclust < 0x3FFFFFFF ? 4u * (diskinfo.maxclust + 2) : 0xFFFFFFFFu;
        reached = (uint8_t *)hugealloc(diskinfo.maxclust / 8 + 1, 1);
        if (!reached) {
            reached = reached16;
            seterr(nullptr, "files", ERR_NOMEM, "initfiles");
            errdetail("clusters:%lu", (unsigned long)diskinfo.maxclust / 8 + 1);
            return 0;
        }
    }
    return 1;
}

void walkdone()
{
    if (reached != reached16)
        hugefree(reached);
    reached = reached16;
}

// Cluster t belongs to record n.
static void own(uint32_t t, uint32_t n)
{
    clustmap[t] = mapval(n);
    reached[t >> 3] |= (uint8_t)(1u << (t & 7));
}

// A cluster the walk never reached keeps its FAT value, and a link of a lost chain can
// read as a record number (400 -> 2 as record 2's): such a link becomes an end mark, so
// that the cluster shows no owner and stays in use.
void droplost()
{
    for (uint32_t c = 2; c <= diskinfo.maxclust; c++)
        if (!(reached[c >> 3] & 1u << (c & 7)) && isownerval(clustmap[c]))
            clustmap[c] = -1;
}

// The next link of a chain: a cluster to go on to, or 0 where the chain ends.
static uint32_t nextlink(uint32_t t)
{
    uint32_t x = mapword(clustmap[t]);
    return x >= 2 && x <= diskinfo.maxclust ? x : 0;
}

static int filechain(uint32_t start, uint32_t n)
{
    for (uint32_t t = start;;) {
        uint32_t x = nextlink(t);
        if (x == 0) {
            own(t, n);
            return 1;
        }
        if (x == t || stepsleft-- == 0)
            return walkerr(ERR_FATPHASE);
        own(t, n);
        t = x;
    }
}

static int dirchain(uint32_t start, uint32_t n)
{
    uint16_t cs = diskinfo.clustsecs;
    if (!getdir(clustsector(start), n, cs))
        return 0;
    for (uint32_t t = start;;) {
        uint32_t x = nextlink(t);
        own(t, n);
        if (x == 0)
            return 1;
        if (x == t || stepsleft-- == 0)
            return walkerr(ERR_FATPHASE);
        if (!getdir(clustsector(x), n, cs))
            return 0;
        t = x;
    }
}

// FAT32's root is a chain like a subdirectory's, owned by no record: its clusters are
// marked MAP_ROOT before each is read, so that an entry pointing back into the root is
// not followed round it (the mark is no link) and the chain does not count as free. A
// root cluster off the data area leaves the root empty, as a root that cannot be read
// would leave no file.
int getrootchain()
{
    uint16_t cs = diskinfo.clustsecs;
    uint32_t t = diskinfo.rootclust;
    if (t < 2 || t > diskinfo.maxclust)
        return 1;
    for (;;) {
        uint32_t x = nextlink(t);
        clustmap[t] = MAP_ROOT;
        reached[t >> 3] |= (uint8_t)(1u << (t & 7));
        if (!getdir(clustsector(t), 0, cs))
            return 0;
        if (x == 0)
            return 1;
        if (stepsleft-- == 0)
            return walkerr(ERR_FATPHASE);
        t = x;
    }
}

// One entry; 1 to go on, 0 on failure (pending).
static int takeentry(const direntry &d, uint32_t p)
{
    if (d.kind == DK_LONGNAME)
        return 1;               // a piece of a long name: neither a file nor a label
    if (d.kind == DK_LABEL) {
        memcpy(diskinfo.volume, d.text, sizeof d.text);
        return 1;
    }
    uint32_t start = diskinfo.fatbits == 32 ? d.start : (uint16_t)d.start;
    if (start == 0)
        return 1;               // an empty file
    uint32_t n = nfiles;
    if (n + 1u == filecap && !growfiles())
        return 0;
    filerec &r = filetab[n];
    memcpy(r.name, d.text, sizeof d.text);
    r.parent = (int32_t)p;
    r.isdir = 0;
    nfiles++;
    if (start > diskinfo.maxclust || start == 1) {
        walkerr(ERR_BADSTART);
        errdetail(" \"%s\" (%04x)", filepath(n), (unsigned)start);
        return 0;
    }
    if (d.kind != DK_DIR)
        return filechain(start, n);
    if (setval("display")) {
        cprint("\r%s", r.name);
        eraseline();
    }
    ndirs++;
    r.isdir = 1;
    if (depth >= MAXDEPTH) {
        walkerr(ERR_MANYFILES);
        errdetail(" (%d)", (int)nfiles);
        return 0;
    }
    depth++;
    int ok = dirchain(start, n);
    depth--;
    return ok;
}

int getdir(uint32_t s, uint32_t p, uint16_t k)
{
    if (!setval("display")) {
        spinner++;
        cprint("%c\b", "\\|/-"[spinner % 4]);
    }
    uint16_t size = diskinfo.secsize;
    uint8_t *buf = (uint8_t *)alloc(1, size);
    if (!buf) {
        seterr(nullptr, "files", ERR_NOMEM, "getdir");
        return 0;
    }
    for (uint32_t i = 0; i < k; i++) {
        if (sectsleft == 0) {
            freep(buf);
            return walkerr(ERR_FATPHASE);
        }
        sectsleft--;
        if (diskio(READ_SECTOR, (int32_t)(s + i), buf) != 0) {
            freep(buf);
            return 0;
        }
        for (uint32_t at = 0; at + DE_LEN <= size; at += DE_LEN) {
            // A deleted entry and a piece of a long name are passed over whatever they
            // hold: they need no decoding (on a disk of long names, most entries).
            const uint8_t *raw = buf + at;
            if (raw[DE_NAME] == DE_DELETED ||
                (raw[DE_NAME] != DE_END && (raw[DE_ATTR] & ATTR_ALL) == ATTR_LONGNAME))
                continue;
            direntry d;
            decodeentry(raw, &d);
            if (d.deleted || d.kind == DK_DOT)
                continue;
            if (d.kind == DK_END) {
                freep(buf);
                return nfiles;
            }
            if (!takeentry(d, p)) {
                freep(buf);
                return 0;
            }
        }
    }
    freep(buf);
    return nfiles;
}
