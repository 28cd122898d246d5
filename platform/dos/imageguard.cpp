// The files VORBIX writes on the host (the saved state, put targets, the journal, the
// screen log, report outputs) are never a mounted image or device, whatever name they
// reach it by: a link, a second path, a redirected standard stream. Compared by what
// the open image is (device and inode, or the block device's number), not by name.
#include "platform/dos/drives_table.h"

#include <sys/stat.h>

namespace {

bool same(const struct stat &a, const struct stat &b) {
    if (S_ISBLK(a.st_mode) || S_ISBLK(b.st_mode))
        return S_ISBLK(a.st_mode) && S_ISBLK(b.st_mode) && a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int drv_imageof(const struct stat &st, bool writing) {
    for (int d = 0; d < 26; d++) {
        const drvent &e = dos.drives[d];
        struct stat is;
        int fd = disk_hostfd(e.dk);
        if (e.kind != DRV_IMAGE || fd < 0 || (writing && !e.dk.writable) || fstat(fd, &is) != 0) continue;
        if (same(st, is)) return d;
    }
    return -1;
}

int drv_imagenamed(const char *path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return -1;
    return drv_imageof(st);
}
