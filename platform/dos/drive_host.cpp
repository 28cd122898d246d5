// The back-end of host paths (a path beginning with / or ~/): files of the machine by
// their own names, so that a recovered file can go straight into /tmp. Its open files
// are host descriptors, as are those of folder drives and the redirected standard
// streams; their handle operations are here.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/dos/driveops.h"

namespace vxf {

// ---- open host files ------------------------------------------------------------------------

int hostfile_open(const std::string &path, int mode, hentry *h) {
    // Indexed by the DOS access mode without a check, so mode must be 0, 1 or 2.
    static const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    int fd;
    if (int e = hostopen(path, flags[mode], 0, &fd)) return e;
    h->fd = fd;
    h->ownfd = 1;
    return 0;
}

// Wraps a descriptor that stays its owner's: ownfd keeps its default 0, so hostfile_close neither
// closes it nor stamps a time on it.
hentry hostfile_stream(int fd) {
    hentry h;
    h.kind = HK_FILE;
    h.ops = &host_drive;
    h.mode = OPEN_RDWR;
    h.fd = fd;
    return h;
}

int hostfile_read(hentry &h, uint8_t *buf, uint16_t count, uint16_t *done) {
    ssize_t n;
    do n = read(h.fd, buf, count); while (n < 0 && errno == EINTR);
    // End of file is no error: read gives 0, and the call succeeds with *done at 0.
    if (n < 0) return errno == EIO ? DOSERR_WRITEPROT + CRIT_READFAULT : hosterr(errno);
    *done = uint16_t(n);
    return 0;
}

// A full disk is told by a short count, not by an error. With count 512, if 200 bytes go out and
// the next write fails with ENOSPC, *done is 200 and the result 0.
int hostfile_write(hentry &h, const uint8_t *buf, uint16_t count, uint16_t *done) {
    uint16_t total = 0;
    while (total < count) {
        ssize_t n = write(h.fd, buf + total, count - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;   // disk full
            // Bytes already written must be counted for the caller, so an error after them only
            // shortens the count.
            if (total) break;
            return errno == EIO ? DOSERR_WRITEPROT + CRIT_WRITEFAULT : hosterr(errno);
        }
        if (n == 0) break;
        total = uint16_t(total + n);
    }
    *done = total;
    return 0;
}

int hostfile_seek(hentry &h, int whence, int32_t offset, uint32_t *pos) {
    static const int wh[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t r = lseek(h.fd, offset, wh[whence]);
    if (r < 0) return errno == ESPIPE ? DOSERR_ACCESS : DOSERR_FUNCTION;
    // DOS positions have 32 bits; a larger offset cannot be returned through pos.
    if (r > 0xFFFFFFFF) return DOSERR_FUNCTION;
    if (pos) *pos = uint32_t(r);
    return 0;
}

// Cuts or extends the file to the descriptor's own position, the one hostfile_seek, reads and
// writes move. A stream that cannot seek has none and is left as it is.
int hostfile_truncate(hentry &h) {
    off_t pos = lseek(h.fd, 0, SEEK_CUR);
    if (pos >= 0 && ftruncate(h.fd, pos) != 0) return hosterr(errno);
    return 0;
}

int hostfile_close(hentry &h) {
    int e = 0;
    if (h.timeset && h.ownfd) {
        // The first element is the access time, left alone; the second is the modification time,
        // in whole seconds.
        struct timespec t[2] = {{0, UTIME_OMIT}, {(time_t)host_fromdostime(h.tdate, h.ttime), 0}};
        if (futimens(h.fd, t) != 0) e = hosterr(errno);
    }
    if (h.ownfd && close(h.fd) != 0 && errno != EINTR) return hosterr(errno);
    return e;
}

// ---- host paths -----------------------------------------------------------------------------

static int host_root(const dpath &p, dloc *dir) {
    // "/tmp/a.bin" gives "/tmp"; "/a" has its only slash at 0 and gives "/" rather than an empty
    // string.
    size_t slash = p.hostpath.rfind('/');
    dir->host = slash == 0 ? "/" : p.hostpath.substr(0, slash);
    return 0;
}

// The directory argument goes unused here and in the operations below, since name.host is already
// the whole path.
static int host_lookup(const dloc &, const dname &name, dentry *e) {
    if (int er = host_stat(name.host, e)) return er;
    e->host = name.host;
    return 0;
}

static int host_open(const dloc &, const dname &name, int mode, hentry *h) {
    return hostfile_open(name.host, mode, h);
}

static int host_create(const dloc &, const dname &name, uint16_t attr, hentry *h) {
    makeconfigdir(name.host);     // the configuration directory comes with its first file
    int fd;
    if (int e = hostopen(name.host, O_RDWR | O_CREAT | O_TRUNC, (attr & 0x01) ? 0444 : 0666, &fd))
        return e;
    h->fd = fd;
    h->ownfd = 1;
    return 0;
}

static int host_remove(const dloc &, const dname &name) {
    struct stat st;
    // lstat looks at a link itself, so a link to a directory is not refused as a directory.
    if (lstat(name.host.c_str(), &st) != 0) return hosterr(errno);
    if (S_ISDIR(st.st_mode)) return DOSERR_ACCESS;
    return hostunlink(name.host);
}

static int host_mkdir(const dloc &, const dname &name) {
    // Only a missing directory on the way makes mkdir say "no such entry".
    if (mkdir(name.host.c_str(), 0777) != 0) return errno == ENOENT ? DOSERR_NOPATH : hosterr(errno);
    return 0;
}

static int host_program(const dloc &, const dname &name, std::string *path) {
    *path = name.host;
    return 0;
}

// settime can be null because hostfile_close sets the time from the handle through the descriptor,
// whatever mode it was opened in.
const driveops host_drive = {
    .root = host_root, .enter = hostdir_enter, .lookup = host_lookup, .list = hostdir_list,
    .resume = nullptr, .open = host_open, .create = host_create, .remove = host_remove,
    .mkdir = host_mkdir, .program = host_program, .read = hostfile_read,
    .write = hostfile_write, .seek = hostfile_seek, .truncate = hostfile_truncate,
    .close = hostfile_close, .settime = nullptr,
};

} // namespace vxf
