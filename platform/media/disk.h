// Disk back-ends of the drive table: an image file or block device (through the bounded
// read-ahead cache), a disk held in memory, a container served over NBD (nbd.h), an E01
// image read through libewf or a floppy archive read through libdsk (container.h). Everything
// above (the cache, the journal, read-back verify, partitions, the drives) sees one kind
// of disk. Offsets are bytes within the drive.
#pragma once
#include <cstdint>
#include <cstddef>
#include <vector>

#include "platform/media/criterr.h"

// The kinds of medium; each has its row in the table of back-ends (disk.cpp).
enum { DISK_MEMORY, DISK_FILE, DISK_DEVICE, DISK_NBD, DISK_EWF, DISK_ARC, DISK_KINDS };

struct nbdconn;
struct ewfconn;
struct arcdisk;

struct disk {
    int kind = DISK_MEMORY;        // set by disk_attach for a host file or device
    int fd = -1;                   // image file or block device; -1 for a memory disk
    std::vector<uint8_t> mem;      // memory disk
    uint64_t base = 0;             // where the drive begins in the file (a partition)
    uint64_t length = 0;           // bytes of the drive the medium really holds
    int writable = 0;              // opened for writing
    uint32_t id = 0;               // cache tag, unique per opened disk
    int dfd = -1;                  // the file again, for direct reads of writes (readback.cpp):
                                   // -1 not opened yet, -2 the host refused it
    nbdconn *nbd = nullptr;        // DISK_NBD: the server and the connection to it
    ewfconn *ewf = nullptr;        // DISK_EWF: the library's handle on the segment files
    arcdisk *arc = nullptr;        // DISK_ARC: the archive's sectors that could not be read
};

// What each kind of medium does. Offsets are bytes of the medium (base included), the
// range already checked against the drive.
struct diskback {
    const char *name;
    int (*read)(disk &dk, uint64_t at, size_t n, void *buf);
    int (*put)(disk &dk, uint64_t at, size_t n, const void *buf);
    int (*sync)(disk &dk);
    uint64_t (*size)(disk &dk);    // bytes the whole medium holds
    uint32_t (*secsize)(disk &dk); // its logical sector size
    void (*close)(disk &dk);
};
extern const diskback *const disk_backs[DISK_KINDS];
inline const diskback &disk_back(const disk &dk) { return *disk_backs[dk.kind]; }

// Makes dk a disk on the host file or block device fd (kind from the file's type).
void disk_attach(disk &dk, int fd);
uint64_t disk_size(disk &dk);      // bytes of the whole medium
uint32_t disk_secsize(disk &dk);
// The host file the disk lives in (the image, the device, the container): the descriptor
// the host's own calls (fstat, the identity of the file) apply to, or -1 in memory.
int disk_hostfd(const disk &dk);

// MEDIA_OK or a media failure (criterr.h). A range that reaches past the medium is
// "sector not found".
int disk_read(disk &dk, uint64_t off, size_t n, void *buf);   // inline, below
// Written and flushed to the device: the bytes are on the medium when it returns.
int disk_write(disk &dk, uint64_t off, size_t n, const void *buf);
// Written, not yet flushed (the file-system driver flushes in its own order).
int disk_put(disk &dk, uint64_t off, size_t n, const void *buf);
int disk_sync(disk &dk);           // everything written so far reaches the medium
void disk_close(disk &dk);         // closes the file and drops its cached blocks
uint32_t disk_newid();

// ---- the read-ahead cache (cache.cpp) ----------------------------------------------------
// Reads of image files come from a few windows of the file mapped into memory, so a
// sector costs one copy out of the host's page cache. A read that does not follow on
// from the last window is served from a copy of the 8 KiB around it, read with one host
// read, kept for a moment (10 ms) and dropped at any write; the windows that follow on
// are mapped, starting at 64 KiB and doubling while the misses are sequential, up to
// CACHE_WINDOW (the host reads ahead as the pages are touched). At most CACHE_WINDOWS
// windows are held at once. Writes go through the host's page cache, which the mapped
// windows share, so they never go stale. A file that cannot be mapped is read with plain
// host reads.
constexpr uint64_t CACHE_MINWINDOW = 64 * 1024, CACHE_WINDOW = 2 * 1024 * 1024;
constexpr int CACHE_WINDOWS = 4;
int cache_read(disk &dk, uint64_t off, size_t n, void *buf);   // as disk_read
void cache_written();              // a write: the copied windows are stale
void cache_drop(uint32_t id);      // unmaps one disk's windows
void cache_clear();
struct cachestats { uint64_t hits, misses, bytesread; };   // bytesread: bytes mapped
cachestats cache_stats();

// The bytes a back-end's read window holds for a read of n bytes at `at` (n at most half
// the window): aligned to the window size, or starting at `at` where the read would
// straddle two, and cut at end, the disk's last byte + 1.
inline void disk_window(uint64_t at, size_t n, uint64_t end, uint64_t window, uint64_t *start, uint64_t *len) {
    uint64_t s = at / window * window;
    if (s + window < at + n) s = at;
    *start = s;
    *len = end - s < window ? end - s : window;
}

// Reads are the hot path of a drive-wide scan: kept inline so a sector costs a copy.
inline int disk_read(disk &dk, uint64_t off, size_t n, void *buf) {
    if (off > dk.length || n > dk.length - off) return MEDIA_NOTFOUND;
    if (dk.fd >= 0) return cache_read(dk, off, n, buf);
    if (dk.kind == DISK_MEMORY) {
        if (n) __builtin_memcpy(buf, dk.mem.data() + off, n);
        return MEDIA_OK;
    }
    return disk_back(dk).read(dk, dk.base + off, n, buf);
}
