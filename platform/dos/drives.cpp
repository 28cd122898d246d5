// The drive table: what backs each letter, raw sector access with the drive options
// (notready, bad sectors, write protection), the default drive and the drive names.
#include "platform/dos/drives.h"
#include "platform/dos/drives_table.h"
#include "platform/dos/imagedev.h"
#include "platform/dos/files.h"
#include "platform/dos/files_internal.h"
#include "platform/dos/mount.h"
#include "platform/dos/writeguard.h"
#include "platform/media/identify.h"

#include <cstdio>
#include <cstring>

// Keeps one entry per drive letter and answers questions about a letter through drv_get, which
// turns an out-of-range number or a free letter into a null pointer. The getters replace that null
// with a fixed value, so their callers get a usable answer either way. Both write calls share one
// helper that checks the drive options, marks the entry as changed and then hands the bytes to the
// write guard. Unmounting puts a blank entry back, and the reset does so for each letter before
// clearing the rest of the DOS state.
dosstate dos;

drvent *drv_fromdos(int drive) {
    if (drive == 0) return drv_get(dos.current);
    return drv_get(drive - 1);
}

int drv_kind(int d0) {
    drvent *e = drv_get(d0);
    return e ? e->kind : DRV_NONE;
}

const char *drv_folder(int d0) {
    drvent *e = drv_get(d0);
    return e && e->kind == DRV_FOLDER ? e->path.c_str() : nullptr;
}

uint32_t drv_sectors(int d0) {
    drvent *e = drv_get(d0);
    return e && e->kind == DRV_IMAGE ? e->nsectors : 0;
}

int drv_readonly(int d0) {
    drvent *e = drv_get(d0);
    return e ? e->readonly : 1;
}

int drv_removable(int d0) {
    drvent *e = drv_get(d0);
    return e ? e->removable : 0;
}

uint16_t drv_secsize(int d0) {
    drvent *e = drv_get(d0);
    return e ? e->secsize : 512;
}

int drv_freeletter(int from) {
    // A negative start counts as A:, and a start past 25 skips the loop and gives -1.
    for (int d = from < 0 ? 0 : from; d < 26; d++)
        if (dos.drives[d].kind == DRV_NONE) return d;
    return -1;
}

int drv_read(int d0, uint32_t lba, uint32_t count, void *buf) {
    return drv_readent(drv_get(d0), lba, count, buf);
}

namespace {

uint64_t changeclock = 0;          // one clock for all drives: a remounted letter never
                                   // repeats a count its previous disk had

// Writes through the drive options (notready, write protection, bad sectors); flushed
// at once or left for drv_sync.
int drvwrite(int d0, uint32_t lba, uint32_t count, const void *buf, bool flush) {
    drvent *e = drv_get(d0);
    if (count == 0) return e && e->kind == DRV_IMAGE ? MEDIA_OK : MEDIA_UNIT;
    int c = drv_failure(e, lba, count);
    if (c < 0 && e->readonly) c = CRIT_WRITEPROT;
    if (c < 0) c = drv_badcode(e, lba, count);
    if (c >= 0) return media_fail(c);
    drv_touch(*e);
    e->unsynced = 1;
    return wguard_write(*e, lba, count, buf, flush);
}

}  // namespace

void drv_touch(drvent &e) { e.changes = ++changeclock; }

int drv_write(int d0, uint32_t lba, uint32_t count, const void *buf) {
    return drvwrite(d0, lba, count, buf, true);
}

int drv_put(int d0, uint32_t lba, uint32_t count, const void *buf) {
    return drvwrite(d0, lba, count, buf, false);
}

int drv_sync(int d0) {
    drvent *e = drv_get(d0);
    if (!e || e->kind != DRV_IMAGE) return MEDIA_UNIT;
    if (e->o.notready) return MEDIA_NOTREADY;
    if (e->held) return wguard_check(*e);
    e->unsynced = 0;
    // Without the read-back nothing waits for the device: the file system's writes are
    // with the host before each call returns, and it writes them out in its own time, as
    // it does another tool's. A sector write of the editor (drv_write) still flushes.
    if (e->o.noverify) return MEDIA_OK;
    return wguard_sync(*e);
}

void drv_hold(int d0) {
    if (drvent *e = drv_get(d0)) e->held++;
}

int drv_release(int d0) {
    drvent *e = drv_get(d0);
    if (!e || e->held <= 0) return MEDIA_OK;
    if (--e->held || !e->unsynced) return MEDIA_OK;
    return drv_sync(d0);
}

uint64_t drv_changes(int d0) {
    drvent *e = drv_get(d0);
    return e ? e->changes : 0;
}

int dos_setdrive(int drive) {
    // A letter with nothing mounted leaves the default drive as it was; the result is 26 either
    // way.
    if (drv_get(drive)) dos.current = drive;
    return 26;
}

int dos_getdrive() { return dos.current; }

// DOS 7.1 came with FAT32: a machine with a FAT32 drive runs it, every other one 6.22.
void dos_version(int *major, int *minor) {
    bool fat32 = false;
    for (const drvent &e : dos.drives) fat32 |= e.kind == DRV_IMAGE && e.fat32;
    if (major) *major = fat32 ? 7 : 6;
    if (minor) *minor = fat32 ? 10 : 22;
}

int dos_drivename(int drive, char *buf, uint16_t size) {
    drvent *e = drv_get(drive);
    if (!e) {
        return vxf::fail(DOSERR_DRIVE);
    }
    if (!buf || size == 0) return 0;
    if (e->kind == DRV_FOLDER) {
        snprintf(buf, size, "folder %s", e->path.c_str());
        return 0;
    }
    if (e->demo) {
        snprintf(buf, size, "demo disk (in memory)%s", e->readonly ? ", read-only" : "");
        return 0;
    }
    char part[24] = "";
    if (e->o.part) snprintf(part, sizeof part, ", partition %d", e->o.part);
    const char *ro = e->inuse ? ", read-only (mounted on the host)"
                   : e->readonly ? ", read-only" : "";
    snprintf(buf, size, "%s %s%s%s%s", e->device ? "device" : "image", e->path.c_str(), part,
             ro, e->o.notready ? ", no medium" : "");
    return 0;
}

int dos_container(int drive, char *buf, uint16_t size) {
    drvent *e = drv_get(drive);
    if (!e || e->kind != DRV_IMAGE || !e->container[0]) return 0;
    if (buf && size) snprintf(buf, size, "%s", e->container);
    return 1;
}

void drive_unmount(int d0) {
    if (d0 < 0 || d0 >= 26) return;
    disk_close(dos.drives[d0].dk);
    dos.drives[d0] = drvent{};
    fatdrive_reset(d0);
}

void dos_reset() {
    for (int d = 0; d < 26; d++) drive_unmount(d);
    cache_clear();
    dos.current = 0;
    dos.vect24 = nullptr;
    dos.lasterror = {};
    files_reset();
    fat32_allowed = true;
}
