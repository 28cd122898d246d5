// Disk back-ends of the drive table: an image file or block device (through the bounded
// read-ahead cache), or a disk held in memory. Offsets are bytes within the drive.
#pragma once
#include <cstdint>
#include <cstddef>
#include <vector>

struct disk {
    int fd = -1;                   // image file or block device; -1 for a memory disk
    std::vector<uint8_t> mem;      // memory disk
    uint64_t base = 0;             // where the drive begins in the file (a partition)
    uint64_t length = 0;           // bytes of the drive the medium really holds
    int writable = 0;              // opened for writing
    uint32_t id = 0;               // cache tag, unique per opened disk
};

// 0, or 1 + a critical-error code (so write-protect, code 0, is not success). A range
// that reaches past the medium is "sector not found".
int disk_read(disk &dk, uint64_t off, size_t n, void *buf);
int disk_write(disk &dk, uint64_t off, size_t n, const void *buf);
void disk_close(disk &dk);         // closes the file and drops its cached blocks
uint32_t disk_newid();

// ---- the read-ahead cache (cache.cpp) ----------------------------------------------------
// Blocks of a fixed size, aligned in the drive, a bounded number of them.
enum : uint32_t { CACHE_BLOCK = 128 * 1024, CACHE_BLOCKS = 16 };
int cache_read(disk &dk, uint64_t off, size_t n, void *buf);   // as disk_read
void cache_update(const disk &dk, uint64_t off, size_t n, const void *buf);
void cache_drop(uint32_t id);      // forgets one disk's blocks
void cache_clear();
struct cachestats { uint64_t hits, misses, bytesread; };
cachestats cache_stats();
