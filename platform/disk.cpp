// Disk back-ends: reads of image files go through the read-ahead cache, writes go to
// the medium at once and are flushed before they count as done.
#include "platform/disk.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
uint32_t lastid = 0;

// The bytes [off, off+n) of the drive lie on the medium.
bool inmedium(const disk &dk, uint64_t off, size_t n) {
    return off <= dk.length && n <= dk.length - off;
}
}  // namespace

uint32_t disk_newid() { return ++lastid ? lastid : ++lastid; }

int disk_read(disk &dk, uint64_t off, size_t n, void *buf) {
    if (!inmedium(dk, off, n)) return 1 + 8;
    if (dk.fd < 0) {
        std::memcpy(buf, dk.mem.data() + off, n);
        return 0;
    }
    return cache_read(dk, off, n, buf);
}

int disk_write(disk &dk, uint64_t off, size_t n, const void *buf) {
    if (!inmedium(dk, off, n)) return 1 + 8;
    if (!dk.writable) return 1 + 0;
    if (dk.fd < 0) {
        std::memcpy(dk.mem.data() + off, buf, n);
        return 0;
    }
    const uint8_t *p = static_cast<const uint8_t *>(buf);
    size_t done = 0;
    while (done < n) {
        ssize_t w = pwrite(dk.fd, p + done, n - done, (off_t)(dk.base + off + done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // Part of the range may be on the medium now: forget what the cache held.
            cache_drop(dk.id);
            return 1 + 10;
        }
        done += (size_t)w;
    }
    if (fdatasync(dk.fd) != 0) {
        cache_drop(dk.id);
        return 1 + 10;
    }
    cache_update(dk, off, n, buf);
    return 0;
}

void disk_close(disk &dk) {
    if (dk.fd >= 0) {
        cache_drop(dk.id);
        close(dk.fd);
    }
    dk.fd = -1;
    dk.mem.clear();
    dk.mem.shrink_to_fit();
    dk.length = 0;
    dk.writable = 0;
}
