// Bounded read-ahead cache for image drives. A miss reads the whole aligned block that
// holds the wanted bytes, so reading a drive sector by sector costs about one host read
// per block; the number of blocks is fixed, so memory stays bounded whatever the drive.
#include "platform/disk.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

struct block {
    uint32_t id = 0;               // disk id, 0 = empty
    uint64_t index = 0;            // block number within the drive
    uint32_t valid = 0;            // bytes the medium had for this block
    uint64_t used = 0;             // last use, for replacement
    std::unique_ptr<uint8_t[]> data;
};

struct cachestate {
    block blocks[CACHE_BLOCKS];
    uint64_t clock = 0;
    int last = -1;                 // block of the last hit
    cachestats stats{};
};
cachestate cs;

// Reads exactly n bytes at off, stopping early only at the end of the file.
// Returns the bytes read, or -1 on a host error.
long long fullread(int fd, void *buf, size_t n, uint64_t off) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = pread(fd, static_cast<uint8_t *>(buf) + done, n - done, (off_t)(off + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        done += (size_t)r;
    }
    return (long long)done;
}

int findblock(uint32_t id, uint64_t index) {
    if (cs.last >= 0 && cs.blocks[cs.last].id == id && cs.blocks[cs.last].index == index)
        return cs.last;
    for (int i = 0; i < (int)CACHE_BLOCKS; i++)
        if (cs.blocks[i].id == id && cs.blocks[i].index == index) return i;
    return -1;
}

// Loads block index of dk into a free or the least recently used slot.
int loadblock(disk &dk, uint64_t index, int *code) {
    int victim = 0;
    for (int i = 0; i < (int)CACHE_BLOCKS; i++) {
        if (cs.blocks[i].id == 0) { victim = i; break; }
        if (cs.blocks[i].used < cs.blocks[victim].used) victim = i;
    }
    block &b = cs.blocks[victim];
    if (!b.data) b.data = std::make_unique<uint8_t[]>(CACHE_BLOCK);
    b.id = 0;
    uint64_t start = index * CACHE_BLOCK;
    uint64_t want = CACHE_BLOCK;
    if (start >= dk.length) want = 0;
    else if (dk.length - start < want) want = dk.length - start;
    long long got = want ? fullread(dk.fd, b.data.get(), (size_t)want, dk.base + start) : 0;
    if (got < 0) { *code = 1 + 11; return -1; }
    cs.stats.misses++;
    cs.stats.bytesread += (uint64_t)got;
    b.id = dk.id;
    b.index = index;
    b.valid = (uint32_t)got;
    return victim;
}

}  // namespace

int cache_read(disk &dk, uint64_t off, size_t n, void *buf) {
    uint8_t *out = static_cast<uint8_t *>(buf);
    while (n > 0) {
        uint64_t index = off / CACHE_BLOCK;
        uint32_t within = (uint32_t)(off % CACHE_BLOCK);
        size_t part = CACHE_BLOCK - within;
        if (part > n) part = n;
        int i = findblock(dk.id, index);
        if (i < 0) {
            int code = 0;
            i = loadblock(dk, index, &code);
            if (i < 0) return code;
        } else {
            cs.stats.hits++;
        }
        block &b = cs.blocks[i];
        b.used = ++cs.clock;
        cs.last = i;
        if (within + part > b.valid) return 1 + 8;  // the medium ends before these bytes
        std::memcpy(out, b.data.get() + within, part);
        out += part;
        off += part;
        n -= part;
    }
    return 0;
}

void cache_update(const disk &dk, uint64_t off, size_t n, const void *buf) {
    const uint8_t *in = static_cast<const uint8_t *>(buf);
    for (block &b : cs.blocks) {
        if (b.id != dk.id) continue;
        uint64_t bstart = b.index * CACHE_BLOCK, bend = bstart + b.valid;
        uint64_t s = off > bstart ? off : bstart, e = off + n < bend ? off + n : bend;
        if (s < e) std::memcpy(b.data.get() + (s - bstart), in + (s - off), (size_t)(e - s));
    }
}

void cache_drop(uint32_t id) {
    for (block &b : cs.blocks)
        if (b.id == id) b.id = 0;
    cs.last = -1;
}

void cache_clear() {
    for (block &b : cs.blocks) { b.id = 0; b.data.reset(); }
    cs.last = -1;
    cs.clock = 0;
    cs.stats = {};
}

cachestats cache_stats() { return cs.stats; }
