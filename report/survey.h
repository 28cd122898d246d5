// The survey of the logged drive that every report stands on: the FAT copies as they lie
// on the disk, every directory walked from the root, the owner of every cluster, and the
// damage met on the way. Unlike the editor's file index it never stops at damage: a
// cross-link, a loop, a link off the disk or an impossible start cluster is recorded and
// the walk goes on, so that a report can name every one of them.
//
// Bounds, so that no crafted disk makes it run without end or write outside its tables:
//   - a chain is followed only through clusters 2..last, and stops where it comes back
//     to a cluster it has passed (a loop);
//   - the chain steps of the whole survey are bounded by eight times the cluster count;
//     past that, a chain stops at the first cluster that already has an owner;
//   - a directory is read only through clusters no other record owns, so a directory
//     that names itself or an ancestor is read once;
//   - directories nest at most SV_MAXDEPTH deep; records, findings and cross-links are
//     written only below their capacities (what does not fit is counted).
#pragma once
#include <cstdint>

enum { SV_MAXDEPTH = 64, SV_MAXCOPIES = 4, SV_PATHMAX = 1024 };
// The owner (and the finding's record) that stands for the root directory of a FAT32
// drive, whose clusters are a chain like any directory's: record 0, which as an owner
// means none.
enum : uint32_t { SV_ROOT = 0xFFFFFFE0 };

// What a FAT value says of the cluster that holds it.
enum { V_FREE, V_LINK, V_EOC, V_BAD, V_OUT };

// Marks of a cluster.
enum {
    CF_CROSS = 0x01,            // more than one owner
    CF_LOOP = 0x02,             // its link closes a loop
    CF_LEAVES = 0x04,           // its link points off the disk (or to reserved 1)
    CF_TOFREE = 0x08,           // a chain runs into it, but it is free
    CF_TOBAD = 0x10,            // a chain runs into it, but it is marked bad
    CF_DIFFERS = 0x20,          // the FAT copies disagree on it
    CF_LOST = 0x40,             // in use in the FAT, but no entry leads to it
    CF_GONEREAD = 0x80,         // free, read as a deleted directory's cluster
    CF_DAMAGE = CF_CROSS | CF_LOOP | CF_LEAVES | CF_TOFREE | CF_TOBAD | CF_DIFFERS | CF_LOST,
};

// What a finding is about (the report's "kind" column) and why (the text table of
// check.cpp is indexed by it).
enum { FK_READ, FK_FAT, FK_CHAIN, FK_CROSS, FK_LOST, FK_ENTRY, FK_WALK };
enum {
    W_UNREADABLE,               // value: sector
    W_DIFFERS,                  // cluster
    W_MEDIA,                    // value: FAT 1's first byte, extra: the media descriptor
    W_LOOP,                     // cluster whose link closes it, value: where it goes
    W_LEAVES,                   // cluster, value: the link
    W_TOFREE,                   // cluster whose link leads to a free one, value: that one
    W_TOBAD,                    // the same for a cluster marked bad
    W_STARTFREE,                // record whose start cluster is free
    W_STARTBAD,                 // ... marked bad
    W_BADSTART,                 // ... 1 or beyond the last cluster; value: it
    W_SIZE,                     // value: clusters the size needs, extra: the chain's
    W_SIZENOCLUST,              // a file with a size and no cluster
    W_DIRNOSTART,               // a directory without a cluster
    W_DIRSIZE,                  // a directory whose size field is not 0
    W_DOT,                      // "." missing or not the directory's cluster
    W_DOTDOT,                   // ".." missing or not the parent's
    W_DIRCROSS,                 // a directory whose cluster another owns: not read
    W_DEEP,                     // nested deeper than SV_MAXDEPTH: not read
    W_BUDGET,                   // the chain steps ran out
    W_CROSS,                    // cluster, rec: the second owner
    W_LOSTCHAIN,                // cluster: first, value: clusters
    W_MANYRECORDS,              // records beyond the capacity: not kept
    W_LONGORPHAN,               // a long name with no short entry: value sector, extra offset
    W_LONGSEQ,                  // ... whose pieces are out of order (rec: its short entry)
    W_LONGSUM,                  // ... that does not belong to the short entry after it
    NWHY
};

struct survrec {                // a directory entry: a file, a directory, or a deleted one
    char name[13];              // NAME.EXT as the index writes it; a deleted one's first
                                // character as its long name gives it back, else '_'
    uint8_t isdir;
    uint8_t deleted;            // marked deleted, or in a deleted directory
    uint8_t attr;
    uint16_t time, date;
    uint32_t lname;             // its long name in sv.names, 0: none
    uint32_t parent;            // record of its directory; 0: the root (record 0)
    uint32_t entrysec;          // where its directory entry lies
    uint16_t entryoff;
    uint32_t start;             // the first cluster (on FAT32 with its high word)
    uint32_t size;
    uint32_t owned;             // clusters whose first owner it is
    uint32_t runs;              // runs of consecutive clusters in its chain
};

struct survfind {
    uint8_t kind, why;
    uint32_t cluster;
    uint32_t rec;               // 0: none; SV_ROOT: the root of a FAT32 drive
    uint32_t value, extra;
};

struct survcross { uint32_t cluster; uint32_t rec; };

struct surveystate {
    // The layout, unwrapped (survey() says why).
    uint32_t fatsec;            // first sector of FAT 1
    uint32_t rootsec, rootsecs; // the root directory
    uint32_t datasec;           // first sector of cluster 2
    uint32_t fatsecs;           // sectors of a FAT copy
    uint32_t rootclust;         // FAT32: the root directory's first cluster (else 0)
    uint32_t clustsecs;
    uint32_t nsectors;
    uint32_t count;             // clusters of the data area, from the layout
    uint32_t last;              // highest cluster the survey knows (1: none)
    int fatbits;                // 12 or 16 by the cluster count, or 32
    int ncopies;                // FAT copies read (at most SV_MAXCOPIES)
    int active;                 // FAT32 with mirroring off: the one copy kept (and read),
                                // fat[0]; else 0
    uint32_t *fat[SV_MAXCOPIES];     // raw values per cluster 0..last
    uint32_t *owner;            // first owner record (SV_ROOT the FAT32 root), 0 none
    uint32_t *seen;             // the chain that passed last (loop test); after the
                                // survey, of a cross-linked cluster: its first in cross
    uint8_t *flags;             // CF_ marks
    survrec *recs;
    uint32_t nrecs, reccap, recslost;
    survfind *finds;
    uint32_t nfinds, findcap, findslost;
    survcross *cross;           // the second owners, in cluster order
    uint32_t ncross, crosscap, crosslost;
    uint32_t stepsleft;
    uint32_t *gone;             // of a free cluster: the deleted record whose data it
                                // most likely holds (goneowners), 0 none
    char *names;                // the long names, each ended by its NUL; 0 is ""
    uint32_t nnames, namecap;
    char label[13];             // the root's volume label, "" when none
    int built;
};
extern surveystate sv;

// Surveys the logged drive. 1 when the tables are built (damage or not); 0 when memory
// ran short (the error pending).
int survey();
void surveyfree();
void surveyreset();

int fatkind(uint32_t v);                    // V_ of a raw value of this drive's width
// A raw value as a cluster number: FAT32's top four bits are not part of it.
inline uint32_t fatlink(uint32_t v) { return sv.fatbits == 32 ? v & 0x0FFFFFFF : v; }
uint32_t svclustsector(uint32_t c);         // first sector of cluster c
// Cluster of a sector of the data area, or 0 for one before it or after the last cluster.
uint32_t svsectclust(uint32_t s);
// Where FAT copy k (0 = FAT 1, or the active copy) holds the entry of cluster c: its
// sector and byte offset.
void fatentryplace(int k, uint32_t c, uint32_t *sec, uint16_t *off);
// The record of an owner (SV_ROOT is the root, record 0).
inline uint32_t ownerrec(uint32_t o) { return o == SV_ROOT ? 0 : o; }
// The path of a record by its long names where it has them ("\" for 0), and by its
// short names; valid until the next call of the same one.
const char *svpath(uint32_t rec);
const char *svshort(uint32_t rec);
