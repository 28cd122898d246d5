// A FAT12, FAT16 or FAT32 volume on a sector device: its layout from the boot record, the
// FAT entries of every copy, chains walked with a bound, cluster allocation, and on FAT32
// the FSInfo record's free count and hint kept up to date.
//
// The driver keeps nothing of the file system across calls unless the device says that
// nothing was written since (secdev::changes): a sector the editor writes is seen by the
// next call.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "platform/fatfs/bootrec.h"
#include "platform/fatfs/fferr.h"
#include "platform/fatfs/secdev.h"

struct dostime { uint16_t date = 0, time = 0; };   // DOS packed date and time

// What the driver keeps of a drive between calls: the clusters that files still open
// have taken, which the FAT on the medium does not show yet.
struct ffdrive {
    secdev *dev = nullptr;
    std::set<uint32_t> reserved;
    uint32_t nextfree = 2;         // where the allocator looks first
    int hinted = 0;                // nextfree was taken from FAT32's FSInfo record
    // The medium's secdev::changes when the FAT copies were last known alike (0: not
    // known): the driver's own writes keep them alike, so a drive with megabytes of FAT
    // is compared once, not at every call that writes.
    uint64_t agreedat = 0;
};

// The clusters a walk has visited: a short list while the walk is short (most chains
// are: directories, small files), a bit per cluster of the volume once it is long, so
// that a walk on a volume of millions of clusters costs what the chain costs.
struct ffseen {
    uint32_t nclust = 0;           // clusters run up to nclust - 1
    uint32_t few[16] = {}, nfew = 0;
    std::vector<uint8_t> bits;
    ffseen() = default;
    explicit ffseen(uint32_t maxclust) : nclust(maxclust + 1) {}
    void clear() { nfew = 0; bits.clear(); }
    bool has(uint32_t c) const;
    void add(uint32_t c);          // c < nclust
};

// The file system as one call (or one open file, while the medium is unchanged) sees it.
struct ffvol {
    ffdrive *drv = nullptr;
    secdev *dev = nullptr;
    bootrec b;
    uint32_t secsize = 0, spc = 0, clustbytes = 0;
    uint32_t secshift = 0, clustshift = 0;       // log2 of secsize and of clustbytes
    uint32_t fatsec = 0, fatsecs = 0, nfats = 0;   // first FAT, its size, the copies
    uint32_t rootsec = 0, rootents = 0, datasec = 0;
    uint32_t maxclust = 0;         // clusters run from 2 to maxclust
    int fatbits = 0;               // 12, 16 or 32
    // FAT32: the root's first cluster; the FSInfo sector (0: none to keep); whether a
    // change goes to every FAT copy or, with mirroring off, to the active one alone
    // (fatsec is the copy that is read).
    uint32_t rootclus = 0, fsinfo = 0;
    int mirror = 1;
    // Free clusters gained (or lost, below 0) by the FAT changes not yet flushed, and by
    // those flushed since FSInfo was last written.
    int64_t freedelta = 0;
    uint64_t seen = 0;             // dev->changes() that this view is up to date with
    int agreed = 0;                // the FAT copies: 0 not compared yet, 1 alike, -1 differ
    // Sectors of the first FAT read or changed since the view was taken; the changed
    // ones go to every copy at ff_flushfat.
    std::map<uint32_t, std::vector<uint8_t>> fat;
    std::set<uint32_t> dirty;
};

// Reads and decodes the boot record. FE_OK; FE_BADBOOT when its layout is unusable or
// its sector size is not the device's; or the device error.
int ff_mount(ffdrive &d, ffvol *v);
// Takes the view again when the medium was written by anyone else since. FE_OK, or an
// ff_mount error; *again (may be null) tells that it was taken again.
int ff_refresh(ffvol &v, bool *again = nullptr);

// Device access of the driver: FE_OK or the DOS error of the device failure. Writes
// keep the view up to date with the driver's own change; none is flushed until ff_sync.
// A view's first write compares the FAT copies: where they differ, what the driver
// would copy over them may be no FAT at all (a boot record claiming 255 copies on a
// floppy has them run over the root and the files), so nothing is written: FE_DATA.
int ff_devread(ffvol &v, uint32_t lba, uint32_t n, void *buf);
int ff_devwrite(ffvol &v, uint32_t lba, uint32_t n, const void *buf);
int ff_sync(ffvol &v);

inline uint32_t ff_clustlba(const ffvol &v, uint32_t c) {
    return v.datasec + ((c - 2) << (v.clustshift - v.secshift));
}
inline bool ff_incluster(const ffvol &v, uint32_t c) { return c >= 2 && c <= v.maxclust; }
// The first cluster of a directory the callers name by 0 (the root): FAT32's root is a
// chain; 0 stays 0 for FAT12/16, whose root lies before the data area.
inline uint32_t ff_dirclus(const ffvol &v, uint32_t dir) { return dir ? dir : v.rootclus; }
// The first cluster in a directory entry (its high word only on FAT32), and setting it.
uint32_t ff_entclus(const ffvol &v, const uint8_t *ent);
void ff_setclus(const ffvol &v, uint8_t *ent, uint32_t c);

// FAT entries, of the first copy when read; a change goes to every copy alike.
int ff_getfat(ffvol &v, uint32_t c, uint32_t *val);
int ff_setfat(ffvol &v, uint32_t c, uint32_t val);
// The changed FAT sectors to every copy (not synced); on FAT32, FSInfo then.
int ff_flushfat(ffvol &v);
void ff_dropfat(ffvol &v);         // forgets the FAT sectors, changed ones too (a failure)

// A chain walked with a bound: every cluster is visited at most once, so a loop, a
// link off the data area, into a free or a bad cluster, ends the walk with FE_DATA.
struct ffchain {
    ffvol *v = nullptr;
    ffseen seen;
    uint32_t cur = 0;
    explicit ffchain(ffvol &vol) : v(&vol), seen(vol.maxclust) {}
    int start(uint32_t first);     // FE_OK, or FE_DATA for a first cluster off the disk
    int next(uint32_t *c);         // the next cluster into cur and *c; *c = 0 at the end
};

// A free cluster that no open file has taken; it is reserved for the caller (release
// it, or mark it in the FAT and release it). *c = 0 when the disk is full.
int ff_alloc(ffvol &v, uint32_t *c);
void ff_release(ffvol &v, uint32_t c);
// Frees at most limit clusters of the chain from first on in the FAT cache, stopping at
// its end or at damage (what lies past a loop or a bad link is not the file's to free).
int ff_freechain(ffvol &v, uint32_t first, uint32_t limit);
// Free clusters: free in the FAT and not taken by an open file; the count stops at
// 'enough' (a caller that only asks whether there are that many).
int ff_freecount(ffvol &v, uint32_t *n, uint32_t enough = UINT32_MAX);
