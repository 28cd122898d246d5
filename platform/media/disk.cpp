// Disk back-ends: reads of image files go through the read-ahead cache, writes go to
// the medium at once and are flushed before they count as done.
#include "platform/media/disk.h"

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

int disk_put(disk &dk, uint64_t off, size_t n, const void *buf) {
    if (!inmedium(dk, off, n)) return MEDIA_NOTFOUND;
    if (!dk.writable) return MEDIA_WRITEPROT;
    if (dk.fd < 0) {
        if (n) std::memcpy(dk.mem.data() + off, buf, n);
        return MEDIA_OK;
    }
    const uint8_t *p = static_cast<const uint8_t *>(buf);
    size_t done = 0;
    while (done < n) {
        ssize_t w = pwrite(dk.fd, p + done, n - done, (off_t)(dk.base + off + done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return MEDIA_WRITEFAULT;
        done += (size_t)w;
    }
    // The cache's windows share the host's page cache, which now holds the new bytes.
    return MEDIA_OK;
}

int disk_sync(disk &dk) {
    if (dk.fd < 0) return MEDIA_OK;
    return fdatasync(dk.fd) == 0 ? MEDIA_OK : MEDIA_WRITEFAULT;
}

int disk_write(disk &dk, uint64_t off, size_t n, const void *buf) {
    if (int rc = disk_put(dk, off, n, buf)) return rc;
    return disk_sync(dk);
}

void disk_close(disk &dk) {
    if (dk.fd >= 0) {
        cache_drop(dk.id);
        close(dk.fd);
    }
    if (dk.dfd >= 0) close(dk.dfd);
    dk.fd = dk.dfd = -1;
    dk.mem.clear();
    dk.mem.shrink_to_fit();
    dk.length = 0;
    dk.writable = 0;
}
