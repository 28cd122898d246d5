// Reading a write back from the medium. The host's page cache holds what was written
// whatever the device did with it, so a comparison with the cache proves nothing: the
// bytes are read with O_DIRECT, through a second descriptor of the image kept for it
// (the host first writes out what is pending in that range, then reads the device). Where the
// file system refuses O_DIRECT (tmpfs, some FUSE file systems), the range is written
// out, the cache's own mappings of it are dropped and the host asked to forget its
// pages (posix_fadvise DONTNEED), then read again; on tmpfs the memory is the medium.
#include "platform/media/readback.h"
#include "platform/media/nbd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t ALIGN = 4096;   // covers every logical block size O_DIRECT asks for
constexpr size_t PIECE = 1u << 20;  // the most read back with one read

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

// The buffer of direct reads: aligned, and kept, so that the read-back of a long write
// does not fault in fresh pages each time.
struct {
    uint8_t *p = nullptr;
    size_t cap = 0;
    std::vector<uint8_t> plain;    // the reads where direct reads are refused
} rb;

uint8_t *alignedbuf(size_t len) {
    if (len > rb.cap) {
        if (rb.p) munmap(rb.p, rb.cap);
        // Mapped with its pages in place: one call instead of a fault per page.
        void *m = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        rb.p = m == MAP_FAILED ? nullptr : static_cast<uint8_t *>(m);
        rb.cap = rb.p ? len : 0;
    }
    return rb.p;
}

// 1 read directly (*view: the bytes), 0 the file system does not allow it, -1 failed.
int directread(disk &dk, uint64_t off, size_t n, const uint8_t **view) {
    uint64_t at = dk.base + off, first = at / ALIGN * ALIGN;
    uint64_t end = (at + n + ALIGN - 1) / ALIGN * ALIGN;
    size_t len = (size_t)(end - first);
    uint8_t *m = alignedbuf(len);
    if (!m) return -1;
    uint64_t need = at + n - first;
    int rc;
    int fd = directfd(dk);
    if (fd >= 0) {
        ssize_t r = readfull(fd, m, len, first);
        rc = r < 0 && errno == EINVAL ? 0 : r >= 0 && (uint64_t)r >= need ? 1 : -1;
    } else {
        rc = toggledread(dk, first, len, m, need);
    }
    *view = m + (at - first);
    return rc;
}

// The bytes [off, off+n) as the medium holds them, in a buffer of this file valid until
// the next read-back: MEDIA_OK, or a failure.
int mediumview(disk &dk, uint64_t off, size_t n, const uint8_t **view) {
    if (off > dk.length || n > dk.length - off) return MEDIA_NOTFOUND;
    if (dk.kind == DISK_MEMORY) {
        *view = dk.mem.data() + off;
        return MEDIA_OK;
    }

    if (dk.kind == DISK_NBD) {
        // The server has flushed the write into the container: read it from there again.
        rb.plain.resize(n);
        *view = rb.plain.data();
        return nbd_readdirect(dk, dk.base + off, n, rb.plain.data());
    }
    int d = directread(dk, off, n, view);
    if (d > 0) return MEDIA_OK;
    if (d < 0) return MEDIA_READFAULT;
    uint64_t at = dk.base + off;
    sync_file_range(dk.fd, (off64_t)at, (off64_t)n,
                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    cache_drop(dk.id);
    posix_fadvise(dk.fd, (off_t)at, (off_t)n, POSIX_FADV_DONTNEED);
    rb.plain.resize(n);
    ssize_t r = readfull(dk.fd, rb.plain.data(), n, at);
    *view = rb.plain.data();
    return r == (ssize_t)n ? MEDIA_OK : MEDIA_READFAULT;
}

}  // namespace

int disk_readback(disk &dk, uint64_t off, size_t n, void *buf) {
    const uint8_t *view;
    int rc = mediumview(dk, off, n, &view);
    if (rc == MEDIA_OK && n) std::memcpy(buf, view, n);
    return rc;
}

int disk_verifyparts(disk &dk, uint64_t off, size_t n, const verifypart *parts, size_t nparts) {
    for (size_t i = 0; i < nparts; i++)
        if (parts[i].at > n || parts[i].n > n - parts[i].at) return MEDIA_WRITEFAULT;
    // Read in pieces: the buffer of direct reads stays small (its pages had once, not a
    // fresh page per 4 KiB of a long write) and each piece is compared while in the cache.
    for (size_t done = 0; done < n;) {
        size_t len = std::min(PIECE, n - done);
        const uint8_t *view;
        if (mediumview(dk, off + done, len, &view) != MEDIA_OK) return MEDIA_WRITEFAULT;
        for (size_t i = 0; i < nparts; i++) {
            const verifypart &p = parts[i];
            size_t from = std::max(p.at, done), to = std::min(p.at + p.n, done + len);
            if (from < to && std::memcmp(view + (from - done), p.want + (from - p.at), to - from) != 0)
                return MEDIA_WRITEFAULT;
        }
        done += len;
    }
    return MEDIA_OK;
}

void disk_writeahead(disk &dk, uint64_t off, size_t n) {
    if (dk.kind == DISK_FILE || dk.kind == DISK_DEVICE)
        sync_file_range(dk.fd, (off64_t)(dk.base + off), (off64_t)n, SYNC_FILE_RANGE_WRITE);
}

int disk_verify(disk &dk, uint64_t off, size_t n, const void *want) {
    verifypart all{0, n, static_cast<const uint8_t *>(want)};
    return disk_verifyparts(dk, off, n, &all, 1);
}
