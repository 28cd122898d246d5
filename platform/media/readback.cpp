// Reading a write back from the medium. The host's page cache holds what was written
// whatever the device did with it, so a comparison with the cache proves nothing: the
// bytes are read with O_DIRECT, through a second descriptor of the image kept for it
// (the host first writes out what is pending in that range, then reads the device). Where the
// file system refuses O_DIRECT (tmpfs, some FUSE file systems), the range is written
// out, the cache's own mappings of it are dropped and the host asked to forget its
// pages (posix_fadvise DONTNEED), then read again; on tmpfs the memory is the medium.
#include "platform/media/readback.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t ALIGN = 4096;   // covers every logical block size O_DIRECT asks for

// pread until n bytes or the end of the file: the bytes read, or -1.
ssize_t readfull(int fd, uint8_t *p, size_t n, uint64_t at) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = pread(fd, p + done, n - done, (off_t)(at + done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        done += (size_t)r;
    }
    return (ssize_t)done;
}

// The descriptor for direct reads: the image opened a second time with O_DIRECT, kept
// until the disk is closed, so that a read-back costs one read and no flag changes.
int directfd(disk &dk) {
    if (dk.dfd == -1) {
        char self[40];
        snprintf(self, sizeof self, "/proc/self/fd/%d", dk.fd);
        int fd = open(self, O_RDONLY | O_DIRECT | O_CLOEXEC);
        dk.dfd = fd >= 0 ? fd : -2;
    }
    return dk.dfd;
}

// Direct reads from the image's own descriptor, O_DIRECT set for the one read: where
// the second descriptor cannot be had (no /proc). 1 read, 0 not allowed, -1 failed.
int toggledread(disk &dk, uint64_t first, size_t len, uint8_t *mem, uint64_t need) {
    int flags = fcntl(dk.fd, F_GETFL);
    if (flags < 0 || fcntl(dk.fd, F_SETFL, flags | O_DIRECT) != 0) return 0;
    ssize_t r = readfull(dk.fd, mem, len, first);
    int rc = r < 0 && errno == EINVAL ? 0 : r >= 0 && (uint64_t)r >= need ? 1 : -1;
    fcntl(dk.fd, F_SETFL, flags);
    return rc;
}

// 1 read directly, 0 the file system does not allow it, -1 the read failed.
int directread(disk &dk, uint64_t off, size_t n, uint8_t *out) {
    uint64_t at = dk.base + off, first = at / ALIGN * ALIGN;
    uint64_t end = (at + n + ALIGN - 1) / ALIGN * ALIGN;
    size_t len = (size_t)(end - first);
    void *mem = std::aligned_alloc(ALIGN, len);
    if (!mem) return -1;
    uint8_t *m = static_cast<uint8_t *>(mem);
    uint64_t need = at + n - first;
    int rc;
    int fd = directfd(dk);
    if (fd >= 0) {
        ssize_t r = readfull(fd, m, len, first);
        rc = r < 0 && errno == EINVAL ? 0 : r >= 0 && (uint64_t)r >= need ? 1 : -1;
    } else {
        rc = toggledread(dk, first, len, m, need);
    }
    if (rc > 0) std::memcpy(out, m + (at - first), n);
    std::free(mem);
    return rc;
}

}  // namespace

int disk_readback(disk &dk, uint64_t off, size_t n, void *buf) {
    if (off > dk.length || n > dk.length - off) return MEDIA_NOTFOUND;
    uint8_t *out = static_cast<uint8_t *>(buf);
    if (dk.fd < 0) {
        if (n) std::memcpy(out, dk.mem.data() + off, n);
        return MEDIA_OK;
    }
    int d = directread(dk, off, n, out);
    if (d > 0) return MEDIA_OK;
    if (d < 0) return MEDIA_READFAULT;
    uint64_t at = dk.base + off;
    sync_file_range(dk.fd, (off64_t)at, (off64_t)n,
                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    cache_drop(dk.id);
    posix_fadvise(dk.fd, (off_t)at, (off_t)n, POSIX_FADV_DONTNEED);
    ssize_t r = readfull(dk.fd, out, n, at);
    return r == (ssize_t)n ? MEDIA_OK : MEDIA_READFAULT;
}

int disk_verify(disk &dk, uint64_t off, size_t n, const void *want) {
    if (n == 0) return MEDIA_OK;
    std::vector<uint8_t> got(n);
    if (disk_readback(dk, off, n, got.data()) != MEDIA_OK) return MEDIA_WRITEFAULT;
    return std::memcmp(got.data(), want, n) == 0 ? MEDIA_OK : MEDIA_WRITEFAULT;
}
