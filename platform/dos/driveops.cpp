// What the DOS file services do the same on every back-end: pick it for a drive letter or
// a host path, and walk a path's directories to the one its last component is in.
#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/dos/driveops.h"

namespace vxf {

const driveops *drive_backend(int d0) {
    switch (drv_kind(d0)) {
    case DRV_IMAGE: return &fat_drive;
    case DRV_FOLDER: return &folder_drive;
    default: return nullptr;
    }
}

dname drive_name(const dpath &p) {
    dname n;
    n.dos = p.name;
    if (p.host) n.host = p.hostpath;
    return n;
}

int drive_dir(const dpath &p, dloc *dir) {
    *dir = dloc{};
    const driveops *ops = p.host ? &host_drive : drive_backend(p.d0);
    if (!ops) return DOSERR_DRIVE;
    dir->ops = ops;
    dir->d0 = p.d0;
    if (int e = ops->root(p, dir)) return e;
    for (const name11 &n : p.dirs) {
        dname sub;
        sub.dos = n;
        dentry e;
        int rc = ops->lookup(*dir, sub, &e);
        if (drive_deverr(rc)) return rc;
        if (rc || !(e.attr & 0x10)) return DOSERR_NOPATH;
        if (int er = ops->enter(dir, e)) return er;
    }
    return 0;
}

int list_lookup(const dloc &dir, const dname &name, dentry *out) {
    int found = 0;
    int e = dir.ops->list(dir, 0, [&](const dentry &d) {
        if ((d.attr & 0x08) || !name_match(name.dos, d.name) || name_isdots(d.name)) return true;
        *out = d;
        found = 1;
        return false;
    });
    if (found) return 0;
    if (drive_deverr(e)) return e;   // the device failed
    return DOSERR_NOFILE;
}

} // namespace vxf
