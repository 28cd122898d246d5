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
uint8_t reached[0x10000 / 8];    // a bit a cluster: the walk gave it an owner

int walkerr(int code)
{
    seterr(nullptr, "files", code, "getdir");
    return 0;
}

}  // namespace

// Starts the budgets of one build.
void walkreset()
{
    stepsleft = 4u * ((uint32_t)diskinfo.maxclust + 2);
    sectsleft = diskinfo.nsectors;
    depth = 0;
    memset(reached, 0, sizeof reached);
}

// Cluster t belongs to record n.
static void own(uint16_t t, uint16_t n)
{
    clustmap[t] = (int16_t)n;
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
static uint16_t nextlink(uint16_t t)
{
    uint16_t x = (uint16_t)clustmap[t];
    return x >= 2 && x <= diskinfo.maxclust ? x : 0;
}

static int filechain(uint16_t start, uint16_t n)
{
    for (uint16_t t = start;;) {
        uint16_t x = nextlink(t);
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

static int dirchain(uint16_t start, uint16_t n)
{
    uint16_t cs = diskinfo.clustsecs;
    if (!getdir(clustsector(start), (int16_t)n, cs))
        return 0;
    for (uint16_t t = start;;) {
        uint16_t x = nextlink(t);
        own(t, n);
        if (x == 0)
            return 1;
        if (x == t || stepsleft-- == 0)
            return walkerr(ERR_FATPHASE);
        if (!getdir(clustsector(x), (int16_t)n, cs))
            return 0;
        t = x;
    }
}

// One entry; 1 to go on, 0 on failure (pending).
static int takeentry(const direntry &d, uint16_t p)
{
    if (d.kind == DK_LONGNAME)
        return 1;               // a piece of a long name: neither a file nor a label
    if (d.kind == DK_LABEL) {
        memcpy(diskinfo.volume, d.text, sizeof d.text);
        return 1;
    }
    uint16_t start = (uint16_t)d.start;
    if (start == 0)
        return 1;               // an empty file
    uint16_t n = nfiles;
    if (n + 1u == filecap && !growfiles())
        return 0;
    filerec &r = filetab[n];
    memcpy(r.name, d.text, sizeof d.text);
    r.parent = (int16_t)p;
    r.isdir = 0;
    nfiles++;
    if (start > diskinfo.maxclust || start == 1) {
        walkerr(ERR_BADSTART);
        errdetail(" \"%s\" (%04x)", filepath((int16_t)n), (unsigned)start);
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

int getdir(uint32_t s, int16_t p, uint16_t k)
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
            direntry d;
            decodeentry(buf + at, &d);
            if (d.deleted || d.kind == DK_DOT)
                continue;
            if (d.kind == DK_END) {
                freep(buf);
                return nfiles;
            }
            if (!takeentry(d, (uint16_t)p)) {
                freep(buf);
                return 0;
            }
        }
    }
    freep(buf);
    return nfiles;
}
