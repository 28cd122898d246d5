// Disk back-ends: reads of image files and devices go through the read-ahead cache,
// writes go to the medium at once and are flushed before they count as done. Each kind
// of medium is one row of operations; the containers have theirs in nbd.cpp.
#include "platform/media/disk.h"
#include "platform/media/container.h"
#include "platform/media/nbd.h"

#include <cerrno>
#include <cstring>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
uint32_t lastid = 0;

// The bytes [off, off+n) of the drive lie on the medium.
bool inmedium(const disk &dk, uint64_t off, size_t n) {
    return off <= dk.length && n <= dk.length - off;
}

// ---- a disk in memory --------------------------------------------------------------------
int memread(disk &dk, uint64_t at, size_t n, void *buf) {
    if (n) std::memcpy(buf, dk.mem.data() + at, n);
    return MEDIA_OK;
}
int memput(disk &dk, uint64_t at, size_t n, const void *buf) {
    if (n) std::memcpy(dk.mem.data() + at, buf, n);
    return MEDIA_OK;
}
int memsync(disk &) { return MEDIA_OK; }
uint64_t memsize(disk &dk) { return dk.mem.size(); }
uint32_t sec512(disk &) { return 512; }
void memclose(disk &dk) {
    dk.mem.clear();
    dk.mem.shrink_to_fit();
}

// ---- a host file or block device -----------------------------------------------------------
int fdread(disk &dk, uint64_t at, size_t n, void *buf) { return cache_read(dk, at - dk.base, n, buf); }
int fdput(disk &dk, uint64_t at, size_t n, const void *buf) {
    // The cache's mapped windows share the host's page cache, which gets the new bytes;
    // its copies do not.
    cache_written();
    const uint8_t *p = static_cast<const uint8_t *>(buf);
    size_t done = 0;
    while (done < n) {
        ssize_t w = pwrite(dk.fd, p + done, n - done, (off_t)(at + done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return MEDIA_WRITEFAULT;
        done += (size_t)w;
    }
    return MEDIA_OK;
}
int fdsync(disk &dk) { return fdatasync(dk.fd) == 0 ? MEDIA_OK : MEDIA_WRITEFAULT; }
uint64_t filesize(disk &dk) {
    struct stat st;
    return fstat(dk.fd, &st) == 0 && st.st_size > 0 ? (uint64_t)st.st_size : 0;
}
uint64_t devsize(disk &dk) {
    uint64_t bytes = 0;
    if (ioctl(dk.fd, BLKGETSIZE64, &bytes) == 0) return bytes;
    off_t end = lseek(dk.fd, 0, SEEK_END);
    return end > 0 ? (uint64_t)end : 0;
}
uint32_t devsecsize(disk &dk) {
    int ss = 0;
    return ioctl(dk.fd, BLKSSZGET, &ss) == 0 && ss >= 512 ? (uint32_t)ss : 512;
}
void fdclose(disk &dk) {
    cache_drop(dk.id);
    close(dk.fd);
    if (dk.dfd >= 0) close(dk.dfd);
}

const diskback memback = {"memory", memread, memput, memsync, memsize, sec512, memclose};
const diskback fileback = {"file", fdread, fdput, fdsync, filesize, sec512, fdclose};
const diskback devback = {"device", fdread, fdput, fdsync, devsize, devsecsize, fdclose};
}  // namespace

extern const diskback nbd_back, ewf_back, arc_back;
const diskback *const disk_backs[DISK_KINDS] = {&memback, &fileback, &devback, &nbd_back, &ewf_back, &arc_back};

uint32_t disk_newid() { return ++lastid ? lastid : ++lastid; }

void disk_attach(disk &dk, int fd) {
    struct stat st;
    dk.fd = fd;
    dk.kind = fstat(fd, &st) == 0 && S_ISBLK(st.st_mode) ? DISK_DEVICE : DISK_FILE;
}

int disk_hostfd(const disk &dk) {
    if (dk.kind == DISK_NBD) return nbd_hostfd(dk);
    if (dk.kind == DISK_EWF) return ewf_hostfd(dk);
    if (dk.kind == DISK_ARC) return arc_hostfd(dk);
    return dk.kind == DISK_MEMORY ? -1 : dk.fd;
}

uint64_t disk_size(disk &dk) { return disk_back(dk).size(dk); }
uint32_t disk_secsize(disk &dk) { return disk_back(dk).secsize(dk); }

int disk_put(disk &dk, uint64_t off, size_t n, const void *buf) {
    if (!inmedium(dk, off, n)) return MEDIA_NOTFOUND;
    if (!dk.writable) return MEDIA_WRITEPROT;
    return disk_back(dk).put(dk, dk.base + off, n, buf);
}

int disk_sync(disk &dk) {
    return disk_back(dk).sync(dk);
}

int disk_write(disk &dk, uint64_t off, size_t n, const void *buf) {
    if (int rc = disk_put(dk, off, n, buf)) return rc;
    return disk_sync(dk);
}

void disk_close(disk &dk) {
    disk_back(dk).close(dk);
    dk.fd = dk.dfd = -1;
    dk.mem.clear();
    dk.mem.shrink_to_fit();
    dk.kind = DISK_MEMORY;
    dk.nbd = nullptr;
    dk.ewf = nullptr;
    dk.arc = nullptr;
    dk.length = 0;
    dk.writable = 0;
}
