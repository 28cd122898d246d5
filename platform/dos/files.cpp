// Directory back-ends (FAT images, folders) behind one interface, and the path services:
// create, open, delete, attributes.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/dos/fatreader.h"
#include "platform/dos/files.h"
#include "platform/dos/files_internal.h"
#include "platform/dos/hooks.h"

int rt_errno;
doshooks dos_hooks;

namespace vxf {

int fail(int err) {
    dos_seterror(uint16_t(err));
    rt_errno = err;
    return err;
}

static void fatentry(const uint8_t *ent, uint32_t slot, dentry *e) {
    memcpy(e->name.data(), ent, 11);
    if (e->name[0] == 0x05) e->name[0] = 0xE5;
    e->attr = ent[11];
    e->time = uint16_t(ent[22] | ent[23] << 8);
    e->date = uint16_t(ent[24] | ent[25] << 8);
    e->clus = uint16_t(ent[26] | ent[27] << 8);
    e->size = uint32_t(ent[28] | ent[29] << 8 | ent[30] << 16 | uint32_t(ent[31]) << 24);
    e->index = slot;
}

// Slots that a search or a lookup sees: not deleted, not long-name pieces.
static bool fatlive(const uint8_t *ent) { return ent[0] != 0xE5 && ent[11] != 0x0F; }

int loc_list(const dloc &dir, uint32_t from, const std::function<bool(const dentry &)> &fn) {
    if (dir.kind == LOC_FAT) {
        fatvol v;
        if (int e = fat_volume(dir.d0, &v)) return e;
        return fat_slots(v, dir.clus, from, [&](const uint8_t *ent, uint32_t slot) {
            if (!fatlive(ent)) return true;
            dentry e;
            fatentry(ent, slot, &e);
            return fn(e);
        });
    }
    std::vector<dentry> all;
    if (int e = host_list(dir, &all)) return e;
    for (size_t i = from; i < all.size(); i++)
        if (!fn(all[i])) break;
    return 0;
}

int loc_lookup(const dloc &dir, const name11 &name, dentry *out) {
    int found = 0;
    int e = loc_list(dir, 0, [&](const dentry &d) {
        if ((d.attr & 0x08) || !name_match(name, d.name) || name_isdots(d.name)) return true;
        *out = d;
        found = 1;
        return false;
    });
    if (found) return 0;
    if (e >= DOSERR_WRITEPROT && e <= DOSERR_GENERAL) return e;   // the device failed
    return DOSERR_NOFILE;
}

int loc_dir(const dpath &p, dloc *dir) {
    *dir = dloc{};
    dir->d0 = p.d0;
    int kind = drv_kind(p.d0);
    fatvol v;
    if (kind == DRV_IMAGE) {
        dir->kind = LOC_FAT;
        if (int e = fat_volume(p.d0, &v)) return e;
    } else if (kind == DRV_FOLDER) {
        dir->kind = LOC_FOLDER;
        const char *f = drv_folder(p.d0);
        char *r = f ? realpath(f, nullptr) : nullptr;
        if (!r) return DOSERR_NOPATH;
        dir->root = dir->host = r;
        free(r);
    } else {
        return DOSERR_DRIVE;
    }
    for (const name11 &n : p.dirs) {
        dentry e;
        int rc = loc_lookup(*dir, n, &e);
        if (rc >= DOSERR_WRITEPROT && rc <= DOSERR_GENERAL) return rc;
        if (rc || !(e.attr & 0x10)) return DOSERR_NOPATH;
        if (dir->kind == LOC_FAT) {
            if (e.clus < 2 || e.clus > v.maxclust) return DOSERR_NOPATH;   // off the data area
            dir->clus = e.clus;
        } else {
            dir->host = e.host;
        }
    }
    return 0;
}

} // namespace vxf

using namespace vxf;

int dos_create(const char *path, uint16_t attr, int *handle) {
    dpath p;
    if (int e = path_parse(path, P_HOST, &p)) return fail(e == DOSERR_NOFILE ? DOSERR_NOPATH : e);
    int perm = (attr & 0x01) ? 0444 : 0666;
    hentry h;
    h.kind = HK_FD;
    h.ownfd = 1;
    h.mode = OPEN_RDWR;
    int fd = -1;
    if (p.host) {
        makeconfigdir(p.hostpath);
        if (int e = hostopen(p.hostpath, O_RDWR | O_CREAT | O_TRUNC, perm, &fd)) return fail(e);
    } else {
        if (!p.hasname) return fail(DOSERR_NOPATH);
        dloc dir;
        if (int e = loc_dir(p, &dir)) return fail(e);
        if (dir.kind == LOC_FAT) return fail(DOSERR_ACCESS);   // images are read-only for now
        dentry e;
        int rc = loc_lookup(dir, p.name, &e);
        if (rc == 0) {
            if (e.attr & 0x11) return fail(DOSERR_ACCESS);       // a directory or read-only
            if (int er = hostopen(e.host, O_RDWR | O_TRUNC, 0, &fd)) return fail(er);
        } else {
            char nm[13];
            name_format(p.name, nm);
            std::string full = dir.host + "/" + nm;
            // O_EXCL: a host entry DOS cannot see (a link out of the folder) stays untouched.
            if (int er = hostopen(full, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, perm, &fd))
                return fail(er);
        }
    }
    h.fd = fd;
    if (int e = handle_new(h, handle)) {
        close(fd);
        return fail(e);
    }
    return 0;
}

int dos_open(const char *path, int mode, int *handle) {
    mode &= 7;
    if (mode > OPEN_RDWR) return fail(12);                       // invalid access code
    dpath p;
    if (int e = path_parse(path, P_HOST, &p)) return fail(e);
    static const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    hentry h;
    h.mode = mode;
    if (p.host) {
        int fd;
        if (int e = hostopen(p.hostpath, flags[mode], 0, &fd)) return fail(e);
        h.kind = HK_FD; h.fd = fd; h.ownfd = 1;
    } else {
        if (!p.hasname) return fail(DOSERR_ACCESS);
        dloc dir;
        if (int e = loc_dir(p, &dir)) return fail(e);
        dentry e;
        if (int rc = loc_lookup(dir, p.name, &e)) return fail(rc);
        if (e.attr & 0x10) return fail(DOSERR_ACCESS);
        if (dir.kind == LOC_FAT) {
            if (mode != OPEN_READ) return fail(DOSERR_ACCESS);
            h.kind = HK_FAT; h.d0 = p.d0; h.start = e.clus; h.size = e.size; h.attr = e.attr;
        } else {
            if (mode != OPEN_READ && (e.attr & 0x01)) return fail(DOSERR_ACCESS);
            int fd;
            if (int er = hostopen(e.host, flags[mode], 0, &fd)) return fail(er);
            h.kind = HK_FD; h.fd = fd; h.ownfd = 1;
        }
    }
    if (int e = handle_new(h, handle)) {
        if (h.ownfd) close(h.fd);
        return fail(e);
    }
    return 0;
}

int dos_delete(const char *path) {
    dpath p;
    if (int e = path_parse(path, P_HOST, &p)) return fail(e);
    if (p.host) {
        struct stat st;
        if (lstat(p.hostpath.c_str(), &st) != 0) return fail(hosterr(errno));
        if (S_ISDIR(st.st_mode)) return fail(DOSERR_ACCESS);
        if (unlink(p.hostpath.c_str()) != 0) return fail(hosterr(errno));
        return 0;
    }
    if (!p.hasname) return fail(DOSERR_NOFILE);
    dloc dir;
    if (int e = loc_dir(p, &dir)) return fail(e);
    dentry e;
    if (int rc = loc_lookup(dir, p.name, &e)) return fail(rc);
    if (dir.kind == LOC_FAT || (e.attr & 0x11)) return fail(DOSERR_ACCESS);
    // A link goes, not the file it leads to (that one keeps its own name in the folder).
    if (unlink((e.link.empty() ? e.host : e.link).c_str()) != 0) return fail(hosterr(errno));
    return 0;
}

int dos_getattr(const char *path, uint16_t *attr) {
    dpath p;
    if (int e = path_parse(path, P_HOST, &p)) return fail(e);
    if (p.host) {
        dentry e;
        if (int er = host_stat(p.hostpath, &e)) return fail(er);
        *attr = e.attr;
        return 0;
    }
    if (!p.hasname) {
        if (p.dirs.empty()) { *attr = 0x10; return 0; }
        p.name = p.dirs.back();
        p.dirs.pop_back();
    }
    dloc dir;
    if (int e = loc_dir(p, &dir)) return fail(e);
    dentry e;
    if (int rc = loc_lookup(dir, p.name, &e)) return fail(rc);
    *attr = e.attr;
    return 0;
}

void files_reset() {
    handles_reset();
    curdir_reset();
    find_reset();
    env_reset();
    if (dos_hooks.reset) dos_hooks.reset();
}
