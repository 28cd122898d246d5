// The back-end of folder drives: a host directory with DOS's 8.3 view of its names, and
// paths that never leave the mounted folder (a name DOS cannot see is never touched).
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/dos/driveops.h"

namespace vxf {

static int folder_root(const dpath &p, dloc *dir) {
    const char *f = drv_folder(p.d0);
    char *r = f ? realpath(f, nullptr) : nullptr;
    if (!r) return DOSERR_NOPATH;
    dir->root = dir->host = r;
    free(r);
    return 0;
}

// Where a new name of the directory goes on the host.
static std::string newpath(const dloc &dir, const dname &name) {
    char nm[13];
    name_format(name.dos, nm);
    return dir.host + "/" + nm;
}

static int folder_open(const dloc &dir, const dname &name, int mode, hentry *h) {
    dentry e;
    if (int rc = list_lookup(dir, name, &e)) return rc;
    if (e.attr & 0x10) return DOSERR_ACCESS;
    if (mode != OPEN_READ && (e.attr & 0x01)) return DOSERR_ACCESS;
    return hostfile_open(e.host, mode, h);
}

static int folder_create(const dloc &dir, const dname &name, uint16_t attr, hentry *h) {
    int perm = (attr & 0x01) ? 0444 : 0666;
    dentry e;
    int fd;
    if (list_lookup(dir, name, &e) == 0) {
        if (e.attr & 0x11) return DOSERR_ACCESS;       // a directory or read-only
        if (int er = hostopen(e.host, O_RDWR | O_TRUNC, 0, &fd)) return er;
    } else {
        // O_EXCL: a host entry DOS cannot see (a link out of the folder) stays untouched.
        if (int er = hostopen(newpath(dir, name), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, perm,
                              &fd))
            return er;
    }
    h->fd = fd;
    h->ownfd = 1;
    return 0;
}

static int folder_remove(const dloc &dir, const dname &name) {
    dentry e;
    if (int rc = list_lookup(dir, name, &e)) return rc;
    if (e.attr & 0x11) return DOSERR_ACCESS;
    // A link goes, not the file it leads to (that one keeps its own name in the folder).
    return hostunlink(e.link.empty() ? e.host : e.link);
}

static int folder_mkdir(const dloc &dir, const dname &name) {
    dentry e;
    int rc = list_lookup(dir, name, &e);
    if (rc == 0) return DOSERR_ACCESS;                  // the name is taken
    if (rc != DOSERR_NOFILE) return rc;
    if (mkdir(newpath(dir, name).c_str(), 0777) != 0) return hosterr(errno);
    return 0;
}

static int folder_program(const dloc &dir, const dname &name, std::string *path) {
    dentry e;
    if (int rc = list_lookup(dir, name, &e)) return rc;
    if (e.attr & 0x10) return DOSERR_ACCESS;
    *path = e.host;
    return 0;
}

const driveops folder_drive = {
    .root = folder_root, .enter = hostdir_enter, .lookup = list_lookup, .list = hostdir_list,
    .resume = nullptr, .open = folder_open, .create = folder_create, .remove = folder_remove,
    .mkdir = folder_mkdir, .program = folder_program, .read = hostfile_read,
    .write = hostfile_write, .seek = hostfile_seek, .truncate = hostfile_truncate,
    .close = hostfile_close, .settime = nullptr,
};

} // namespace vxf
