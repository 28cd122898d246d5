// The path services (create, open, delete, attributes) over the drive interface: each
// parses the path, walks to its directory on the back-end and calls one operation.
#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/dos/driveops.h"
#include "platform/dos/files.h"
#include "platform/dos/hooks.h"

// Turns a DOS path into one call on the back-end that holds it. path_parse fills a dpath,
// drive_dir turns that into a dloc, and the dloc's ops table carries out the request. Create and
// open also fill a hentry, which givehandle enters in the handle table for later reads and writes.
// Errors leave through fail, which sets rt_errno; success does not clear it here.
int rt_errno;
doshooks dos_hooks;

namespace vxf {

int fail(int err) {
    dos_seterror(uint16_t(err));
    rt_errno = err;
    return err;
}

// A file the back-end has opened into a handle; the file is closed when no handle is free.
static int givehandle(hentry &h, int *handle) {
    // The back-end has already created or opened the file by now, so a full table does not undo a
    // create. The result of close is dropped and the caller gets the handle error.
    if (int e = handle_new(h, handle)) {
        h.ops->close(h);
        return fail(e);
    }
    return 0;
}

} // namespace vxf

using namespace vxf;

int dos_create(const char *path, uint16_t attr, int *handle) {
    dpath p;
    if (int e = path_parse(path, P_HOST, &p)) return fail(e == DOSERR_NOFILE ? DOSERR_NOPATH : e);
    if (!p.hasname) return fail(DOSERR_NOPATH);
    dloc dir;
    if (int e = drive_dir(p, &dir)) return fail(e);
    hentry h;
    h.kind = HK_FILE;
    h.ops = dir.ops;
    h.mode = OPEN_RDWR;
    if (int e = dir.ops->create(dir, drive_name(p), attr, &h)) return fail(e);
    return givehandle(h, handle);
}

int dos_open(const char *path, int mode, int *handle) {
    // Only the access bits count; the sharing bits above them are dropped, so 0x42 opens as 2.
    mode &= 7;
    if (mode > OPEN_RDWR) return fail(12);                       // invalid access code
    dpath p;
    if (int e = path_parse(path, P_HOST, &p)) return fail(e);
    if (!p.hasname) return fail(DOSERR_ACCESS);
    dloc dir;
    if (int e = drive_dir(p, &dir)) return fail(e);
    hentry h;
    h.kind = HK_FILE;
    h.ops = dir.ops;
    h.mode = mode;
    if (int e = dir.ops->open(dir, drive_name(p), mode, &h)) return fail(e);
    return givehandle(h, handle);
}

int dos_delete(const char *path) {
    dpath p;
    if (int e = path_parse(path, P_HOST, &p)) return fail(e);
    if (!p.hasname) return fail(DOSERR_NOFILE);
    dloc dir;
    if (int e = drive_dir(p, &dir)) return fail(e);
    if (int e = dir.ops->remove(dir, drive_name(p))) return fail(e);
    return 0;
}

int dos_mkdir(const char *path) {
    dpath p;
    if (int e = path_parse(path, P_HOST, &p)) return fail(e == DOSERR_NOFILE ? DOSERR_NOPATH : e);
    if (!p.hasname) return fail(DOSERR_ACCESS);
    dloc dir;
    if (int e = drive_dir(p, &dir)) return fail(e);
    if (int e = dir.ops->mkdir(dir, drive_name(p))) return fail(e);
    return 0;
}

int dos_getattr(const char *path, uint16_t *attr) {
    dpath p;
    if (int e = path_parse(path, P_HOST, &p)) return fail(e);
    if (!p.hasname) {
        // The root has no entry to look up, so it is answered as a directory (0x10) without asking
        // the drive. Otherwise the last directory becomes the name: DOS, UTIL looks up UTIL in
        // DOS.
        if (p.dirs.empty()) { *attr = 0x10; return 0; }
        p.name = p.dirs.back();
        p.dirs.pop_back();
    }
    dloc dir;
    if (int e = drive_dir(p, &dir)) return fail(e);
    dentry e;
    if (int rc = dir.ops->lookup(dir, drive_name(p), &e)) return fail(rc);
    *attr = e.attr;
    return 0;
}

void files_reset() {
    // Open files are closed through their back-ends first; the hook runs last, on state already
    // reset.
    handles_reset();
    curdir_reset();
    find_reset();
    env_reset();
    report_reset();
    if (dos_hooks.reset) dos_hooks.reset();
}
