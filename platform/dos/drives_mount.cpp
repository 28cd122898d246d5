// Mounting drives: image files, block devices (read-only when the host has them
// mounted), MBR partitions, host folders, the embedded demo disk and disks in memory.
#include "platform/dos/drives.h"
#include "platform/dos/drives_table.h"
#include "platform/demo/demodisk.h"
#include "platform/dos/imagedev.h"
#include "platform/dos/mount.h"
#include "platform/fatfs/bootrec.h"
#include "platform/media/identify.h"
#include "platform/media/imagelock.h"
#include "platform/media/mbr.h"
#include "platform/media/container.h"
#include "platform/bios/hostmsg.h"

#include <algorithm>
#include <memory>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <vector>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// What a read-only look at an image or device tells before mounting it.
struct probe {
    int device = 0, inuse = 0;
    uint64_t filesize = 0;         // bytes of the file or device
    uint64_t base = 0, devsize = 0;// where the drive begins, and how big the device says it is
    uint32_t hidden = 0;
    uint8_t boot[4096] = {};
    int bootlen = 0;
    int opener = 0;                // a container opened as the disk inside it: how (container.h)
    char format[8] = "";           // its format, as the opener names it
    char cname[24] = "";           // and its kind, as the user knows it ("qcow2", "VHD")
    disk inner;                    // and the disk inside it, open from the probe on
};

// How much of a container's disk the look before mounting sees (partition tables, boot
// records, the superblocks of other file systems lie there).
constexpr size_t HEADLOOK = 4 << 20;

// major:minor of the device a mount table line names, when it is a block device.
bool samedevice(const std::string &path, dev_t rdev) {
    // Device numbers are compared rather than names, so another node or a link for the same device
    // matches as well.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == rdev;
}

// The whole disk a partition device belongs to (0 when it is not a partition).
dev_t parentdisk(unsigned maj, unsigned min) {
    char p[96];
    snprintf(p, sizeof p, "/sys/dev/block/%u:%u/partition", maj, min);
    if (access(p, F_OK) != 0) return 0;
    // The kernel's numbered entry is a link into the device tree, where a partition's directory
    // lies inside that of its disk. One level up from 8:1 is therefore the dev file of the disk,
    // which reads 8:0.
    snprintf(p, sizeof p, "/sys/dev/block/%u:%u/../dev", maj, min);
    FILE *f = fopen(p, "r");
    if (!f) return 0;
    unsigned a, b;
    int n = fscanf(f, "%u:%u", &a, &b);
    fclose(f);
    return n == 2 ? makedev(a, b) : 0;
}

// A block device the host has mounted (itself or one of its partitions).
bool devmounted(dev_t rdev) {
    if (FILE *f = fopen("/proc/self/mountinfo", "r")) {
        char line[4096];
        bool hit = false;
        while (!hit && fgets(line, sizeof line, f)) {
            unsigned id, parent, maj, min;
            if (sscanf(line, "%u %u %u:%u", &id, &parent, &maj, &min) != 4) continue;
            dev_t d = makedev(maj, min);
            // With 8:1 mounted, asking about the disk 8:0 hits through the parent, but asking
            // about its neighbour 8:2 does not.
            hit = d == rdev || parentdisk(maj, min) == rdev;
        }
        fclose(f);
        if (hit) return true;
    }
    // Some file systems, btrfs among them, show a device number of their own in mountinfo, so the
    // source names are tried as well. This pass matches the device itself and does not look up
    // parent disks.
    if (FILE *f = fopen("/proc/self/mounts", "r")) {
        char line[4096];
        bool hit = false;
        while (!hit && fgets(line, sizeof line, f)) {
            char *sp = strchr(line, ' ');
            // The source is the first field of the line; those without a leading slash, such as
            // proc or tmpfs, name no device node.
            if (!sp || line[0] != '/') continue;
            *sp = 0;
            hit = samedevice(line, rdev);
        }
        fclose(f);
        if (hit) return true;
    }
    return false;
}

// A boot record whose layout fields the drive can be mounted with.
bool layoutfields(const uint8_t *boot) {
    bootrec r;
    boot_decode(boot, &r);
    return boot_fieldsok(r);
}

// Partition n of the table whose kind the whole disk was recognised as: the MBR's
// primary entries (with the checks of a table that is not one), its logical partitions,
// or a GPT's entries. 0, or 1 with the reason.
int partition(int fd, const diskid &whole, int n, uint64_t size, mbrpart *pt, char *err, size_t errlen) {
    uint8_t mbr[512];
    if (pread(fd, mbr, 512, 0) != 512) {
        snprintf(err, errlen, "cannot read the partition table");
        return 1;
    }
    bool gpt = whole.kind == ID_PARTED && whole.gpt;
    if (!gpt && n <= 4) {
        if ((mbr[0] == 0xEB || mbr[0] == 0xE9) && layoutfields(mbr)) {
            snprintf(err, errlen, "sector 0 holds a FAT boot record, not a partition table");
            return 1;
        }
        return mbr_entry(mbr, n, pt, err, errlen);
    }
    if (!gpt && (mbr[510] != 0x55 || mbr[511] != 0xAA)) {
        snprintf(err, errlen, "no partition table (no 55AA signature in sector 0)");
        return 1;
    }
    std::vector<partent> list;
    if (part_list(fd, size, gpt, &list, err, errlen)) return 1;
    for (const partent &e : list)
        if (e.num == n) {
            *pt = mbrpart{e.type, e.first, e.count};
            return 0;
        }
    snprintf(err, errlen, "the disk has no partition %d", n);
    return 1;
}

}  // namespace

int drive_identify(int fd, uint64_t off, uint64_t size, int whole, diskid *id) {
    if (identify(fd, off, size, whole, id)) return 1;
    uint8_t b[512];
    bootrec r;
    if (id->kind == ID_FAT32 && size >= sizeof b && pread(fd, b, sizeof b, (off_t)off) == (ssize_t)sizeof b) {
        boot_decode(b, &r);
        if (!r.fat32) id_notfat32(id);
    }
    return 0;
}

namespace {

// Where the drive lies on the medium (a partition, or all of it), and whether what it
// holds is refused: a file system of another kind, a container, a partitioned disk given
// whole. Only a positive recognition refuses, and force opens even that. 0, or 1 with why.
int findpart(int fd, const drvopts &o, probe *p, char *err, size_t errlen) {
    diskid whole, inner;
    drive_identify(fd, 0, p->filesize, 1, &whole);
    if (!o.force && whole.kind == ID_CONTAINER && whole.opener != OPEN_NONE && !p->opener) {
        p->opener = whole.opener;
        snprintf(p->format, sizeof p->format, "%s", whole.format);
        snprintf(p->cname, sizeof p->cname, "%s", whole.shortname);
        return 2;                  // looked at again through the server
    }
    if (!o.part) {
        if (o.force) return 0;
        if (whole.kind == ID_PARTED) {
            snprintf(err, errlen, "%s: mount its partitions with part=N", whole.what);
            return 1;
        }
        return id_refused(whole, err, errlen) ? 1 : 0;
    }
    if (!o.force && whole.kind == ID_CONTAINER) return id_refused(whole, err, errlen) ? 1 : 0;
    mbrpart pt;
    if (partition(fd, whole, o.part, p->filesize, &pt, err, errlen)) return 1;
    if ((uint64_t)pt.first * 512 >= p->filesize) {
        snprintf(err, errlen, "partition %d starts beyond the end of the disk", o.part);
        return 1;
    }
    p->base = (uint64_t)pt.first * 512;
    p->devsize = (uint64_t)pt.count * 512;
    p->hidden = pt.first;
    char why[200];
    uint64_t left = p->filesize - p->base;
    drive_identify(fd, p->base, p->devsize < left ? p->devsize : left, 0, &inner);
    if (!o.force && id_refused(inner, why, sizeof why)) {
        snprintf(err, errlen, "partition %d: %s", o.part, why);
        return 1;
    }
    return 0;
}

// Whether a container's disk is opened for writing: asked for, the file allows it and
// its back-end writes.
int innerwrites(const char *path, const probe *p, int writable) {
    return writable && container_writes(p->opener) && access(path, W_OK) == 0;
}

// The container's disk opened (read-write when innerwrites), and the look at what it
// holds from the start of that disk, kept in memory.
int probeinner(const char *path, const drvopts &o, int writable, probe *p, char *err, size_t errlen) {
    writable = innerwrites(path, p, writable);
    if (container_open(p->inner, path, p->opener, p->format, writable, err, errlen)) return 1;
    p->filesize = p->devsize = p->inner.length;
    int rc = 0;
    if (p->filesize < 512) {
        snprintf(err, errlen, "%s", p->filesize ? "smaller than one sector" : "empty");
        rc = 1;
    }
    int mfd = rc ? -1 : memfd_create("vorbix-look", MFD_CLOEXEC);
    if (!rc && mfd < 0) {
        snprintf(err, errlen, "%s", strerror(errno));
        rc = 1;
    }
    if (!rc) {
        size_t n = p->filesize < HEADLOOK ? (size_t)p->filesize : HEADLOOK;
        std::vector<uint8_t> head(n);
        if (disk_read(p->inner, 0, n, head.data()) != MEDIA_OK || ftruncate(mfd, (off_t)p->filesize) != 0 ||
            pwrite(mfd, head.data(), n, 0) != (ssize_t)n) {
            snprintf(err, errlen, "cannot read the disk inside the %s image", p->cname);
            rc = 1;
        }
    }
    if (!rc) rc = findpart(mfd, o, p, err, errlen);
    if (!rc) {
        uint64_t left = p->filesize - p->base;
        size_t n = left < sizeof p->boot ? (size_t)left : sizeof p->boot;
        p->bootlen = disk_read(p->inner, p->base, n, p->boot) == MEDIA_OK ? (int)n : 0;
    }
    if (mfd >= 0) close(mfd);
    if (rc) disk_close(p->inner);
    return rc;
}

int doprobe(const char *path, const drvopts &o, probe *p, char *err, size_t errlen, int writable = 0) {
    struct stat st;
    if (stat(path, &st) != 0) {
        snprintf(err, errlen, "%s", strerror(errno));
        return 1;
    }
    if (S_ISDIR(st.st_mode)) {
        snprintf(err, errlen, "a directory; use --folder X:=%s", path);
        return 1;
    }
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
        snprintf(err, errlen, "not an image file or block device");
        return 1;
    }
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        snprintf(err, errlen, "%s", strerror(errno));
        return 1;
    }
    p->device = S_ISBLK(st.st_mode);
    if (p->device) {
        off_t end = lseek(fd, 0, SEEK_END);
        p->filesize = end > 0 ? (uint64_t)end : 0;
        p->inuse = devmounted(st.st_rdev);
    } else {
        p->filesize = (uint64_t)st.st_size;
    }
    int rc = 0;
    if (p->filesize < 512) {
        snprintf(err, errlen, "%s", p->filesize ? "smaller than one sector" : "empty");
        rc = 1;
    }
    p->devsize = p->filesize;
    if (!rc) rc = findpart(fd, o, p, err, errlen);
    if (rc == 2) {
        close(fd);
        return probeinner(path, o, writable, p, err, errlen);
    }
    if (!rc) {
        ssize_t r = pread(fd, p->boot, sizeof p->boot, (off_t)p->base);
        p->bootlen = r > 0 ? (int)r : 0;
    }
    close(fd);
    return rc;
}

// Sector size, sector count, removable and the device parameters of a drive being
// mounted, from its boot record (null when fewer than 512 bytes could be read) and the
// bytes the medium says it has.
void setlayout(drvent &e, const uint8_t *boot, uint64_t devsize, uint32_t hidden) {
    bootrec r;
    if (boot) boot_decode(boot, &r);
    // The null test must come first, as r is filled only when there is a boot record.
    if (boot && boot_fieldsok(r)) {
        // Usable tracks and heads are not needed here: the device parameters make them up.
        e.secsize = r.secsize;
        uint32_t total = r.nsectors;
        // A partial sector at the end is dropped, and the count is held to 32 bits.
        uint64_t n = devsize / e.secsize;
        e.nsectors = (uint32_t)(n > UINT32_MAX ? UINT32_MAX : n);
        // With 1000000 bytes and 512-byte sectors the size gives 1953; a boot record that says
        // 2880 raises the count to 2880. Sectors from 1953 on then pass the range check although
        // the medium does not hold them.
        if (total > e.nsectors) e.nsectors = total;  // a truncated image: the rest is missing
    } else {
        // Clearing the pointer tells ioctl_setparams below that the layout is unusable.
        boot = nullptr;
        e.secsize = 512;
        uint64_t n = devsize / 512;
        e.nsectors = (uint32_t)(n > UINT32_MAX ? UINT32_MAX : n);
    }
    // An explicit option wins over the size; drvopts_parse has already refused both together.
    e.removable = e.o.floppy ? 1 : e.o.fixed ? 0 : floppy_class(devsize) >= 0;
    ioctl_setparams(e, boot, devsize, hidden);
    drv_touch(e);
}

int takeletter(char letter, char *err, size_t errlen) {
    // Anything but a letter falls outside the range tested next: '1' gives -16 and '[' gives 26.
    int d = (letter >= 'a' && letter <= 'z') ? letter - 'a' : letter - 'A';
    if (d < 0 || d >= 26) {
        snprintf(err, errlen, "'%c' is not a drive letter", letter);
        return -1;
    }
    if (dos.drives[d].kind != DRV_NONE) {
        snprintf(err, errlen, "drive %c: is already mounted", 'A' + d);
        return -1;
    }
    return d;
}

// The looks drive_check took, kept for the mount that follows (every drive on the command
// line is checked before any is mounted): a raw image is not looked at again and a
// container's server stays up between the two. One is taken only for the same path and
// the same file, unchanged since, looked at with the same force and part=.
struct keptcheck {
    std::string path;
    struct stat st;
    int force, part;
    std::unique_ptr<probe> p;
};
std::vector<keptcheck> kept;

bool unchanged(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

std::unique_ptr<probe> takecheck(const char *path, const drvopts &o) {
    struct stat st;
    if (stat(path, &st) != 0) return nullptr;
    for (size_t i = 0; i < kept.size(); i++) {
        keptcheck &k = kept[i];
        if (k.path != path || k.force != o.force || k.part != o.part || !unchanged(k.st, st)) continue;
        std::unique_ptr<probe> p = std::move(k.p);
        kept.erase(kept.begin() + (long)i);
        return p;
    }
    return nullptr;
}

// The probe for a mount: the check's when there is one, its container server restarted
// only when the mount needs other access than the check's read-only look.
int mountprobe(const char *path, const drvopts &o, std::unique_ptr<probe> &p, char *err, size_t errlen) {
    int writable = !o.ro;
    p = takecheck(path, o);
    if (!p) {
        p = std::make_unique<probe>();
        return doprobe(path, o, p.get(), err, errlen, writable);
    }
    if (!p->opener) return 0;
    writable = innerwrites(path, p.get(), writable);
    if (p->inner.writable == writable) return 0;
    uint64_t size = p->inner.length;
    disk_close(p->inner);
    if (container_open(p->inner, path, p->opener, p->format, writable, err, errlen)) return 1;
    if (p->inner.length != size) {       // another disk now: look again
        disk_close(p->inner);
        p = std::make_unique<probe>();
        return doprobe(path, o, p.get(), err, errlen, writable);
    }
    return 0;
}

}  // namespace

// The checks of drive_mount without mounting anything or opening for writing.
int drive_check(const char *path, const char *opts, char *err, size_t errlen) {
    drvopts o;
    if (drvopts_parse(opts, &o, err, errlen)) return 1;
    auto p = std::make_unique<probe>();
    struct stat st;
    bool known = stat(path, &st) == 0;
    int rc = doprobe(path, o, p.get(), err, errlen);
    if (rc || !known) {
        disk_close(p->inner);
        return rc;
    }
    std::unique_ptr<probe> older = takecheck(path, o);   // checked twice: the later look holds
    if (older) disk_close(older->inner);
    kept.push_back(keptcheck{path, st, o.force, o.part, std::move(p)});
    return 0;
}

void drive_dropchecks() {
    for (keptcheck &k : kept)
        if (k.p) disk_close(k.p->inner);
    kept.clear();
}

int drive_mount(char letter, const char *path, const char *opts, char *err, size_t errlen) {
    int d = takeletter(letter, err, errlen);
    if (d < 0) return 1;
    drvent e;
    if (drvopts_parse(opts, &e.o, err, errlen)) return 1;
    std::unique_ptr<probe> pp;
    if (mountprobe(path, e.o, pp, err, errlen)) {
        if (pp) disk_close(pp->inner);
        std::string why(err);
        snprintf(err, errlen, "%s: %s", path, why.c_str());
        return 1;
    }
    probe &p = *pp;
    if (p.opener) {
        char rp[PATH_MAX];
        e.kind = DRV_IMAGE;
        e.path = realpath(path, rp) ? rp : path;
        e.readonly = !p.inner.writable;
        e.dk = p.inner;
        e.dk.base = p.base;
        uint64_t onmedium = p.filesize - p.base;
        e.dk.length = p.devsize < onmedium ? p.devsize : onmedium;
        snprintf(e.container, sizeof e.container, "%s", p.cname);
        setlayout(e, p.bootlen >= 512 ? p.boot : nullptr, p.devsize, p.hidden);
        dos.drives[d] = std::move(e);
        fatdrive_reset(d);
        return 0;
    }

    int fd = -1;
    int writable = 0;
    int inuse = p.inuse;
    int held = 0;                  // another VORBIX writes to it
    if (!e.o.ro && !inuse) {
        fd = open(path, O_RDWR | O_CLOEXEC | (p.device ? O_EXCL : 0));
        // The lock keeps other runs out; a second letter of this run on the same image
        // (drive options of their own) is not another writer's when the first holds it.
        struct stat st;
        bool ours = fd >= 0 && fstat(fd, &st) == 0 && drv_imageof(st, true) >= 0;
        if (fd >= 0 && !ours && image_lock(fd) == LOCK_HELD) {
            close(fd);
            fd = -1;
            held = 1;
        } else if (fd >= 0) {
            writable = 1;
        } else if (p.device && errno == EBUSY) {
            held = 1;              // opened exclusively, and not by a mount (looked for above)
        }
    }
    if (held) host_message((std::string(path) + " is open in another VORBIX; opened read-only").c_str());
    if (fd < 0) fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        snprintf(err, errlen, "%s: %s", path, strerror(errno));
        return 1;
    }
    char rp[PATH_MAX];
    e.kind = DRV_IMAGE;
    e.path = realpath(path, rp) ? rp : path;
    e.device = p.device;
    e.inuse = inuse;
    e.readonly = !writable;
    disk_attach(e.dk, fd);
    e.dk.id = disk_newid();
    e.dk.writable = writable;
    e.dk.base = p.base;
    uint64_t onmedium = p.filesize - p.base;
    e.dk.length = p.devsize < onmedium ? p.devsize : onmedium;

    setlayout(e, p.bootlen >= 512 ? p.boot : nullptr, p.devsize, p.hidden);
    dos.drives[d] = std::move(e);
    fatdrive_reset(d);
    return 0;
}

int drive_mount_memory(char letter, const void *bytes, size_t len, const char *opts,
                       char *err, size_t errlen) {
    int d = takeletter(letter, err, errlen);
    if (d < 0) return 1;
    drvent e;
    if (drvopts_parse(opts, &e.o, err, errlen)) return 1;
    if (e.o.part) {
        snprintf(err, errlen, "part=N is for images and devices, not a memory disk");
        return 1;
    }
    if (len < 512) {
        snprintf(err, errlen, "%s", len ? "smaller than one sector" : "empty");
        return 1;
    }
    e.kind = DRV_IMAGE;
    e.path = "memory";
    e.readonly = e.o.ro;
    const uint8_t *b = (const uint8_t *)bytes;
    // The drive works on its own copy: the caller's bytes are not changed by writes and need not
    // outlive this call.
    e.dk.mem.assign(b, b + len);
    e.dk.length = len;
    e.dk.writable = !e.o.ro;
    e.dk.id = disk_newid();
    // The length check above ensures a full 512-byte boot sector. This has to come before the
    // move, which takes the memory out of e.
    setlayout(e, e.dk.mem.data(), len, 0);
    dos.drives[d] = std::move(e);
    fatdrive_reset(d);
    return 0;
}

int drive_mount_folder(char letter, const char *dir, char *err, size_t errlen) {
    int d = takeletter(letter, err, errlen);
    if (d < 0) return 1;
    struct stat st;
    if (stat(dir, &st) != 0) {
        snprintf(err, errlen, "%s: %s", dir, strerror(errno));
        return 1;
    }
    if (!S_ISDIR(st.st_mode)) {
        snprintf(err, errlen, "%s: not a directory", dir);
        return 1;
    }
    char rp[PATH_MAX];
    if (!realpath(dir, rp)) {
        snprintf(err, errlen, "%s: %s", dir, strerror(errno));
        return 1;
    }
    // Unlike the other mounts this one fills the table entry in place, because no later step can
    // fail. Sector count and parameters keep their defaults, as a folder has no sectors.
    drvent &e = dos.drives[d];
    e = drvent{};
    e.kind = DRV_FOLDER;
    e.path = rp;
    // Taken from the host's permission on the top directory at mount time and not refreshed here.
    e.readonly = access(rp, W_OK) != 0;
    return 0;
}

int drive_mount_demo(char letter, char *err, size_t errlen) {
    int d = takeletter(letter, err, errlen);
    if (d < 0) return 1;
    drvent e;
    e.kind = DRV_IMAGE;
    e.demo = 1;
    e.path = "demo";
    if (demo_build(e.dk.mem)) {
        snprintf(err, errlen, "the demo disk could not be built");
        return 1;
    }
    e.dk.length = e.dk.mem.size();
    e.dk.writable = 1;
    e.dk.id = disk_newid();
    // The layout is set directly, without setlayout: no options are parsed for this disk, so it is
    // fixed at 512-byte sectors and removable.
    e.secsize = 512;
    e.nsectors = (uint32_t)(e.dk.mem.size() / 512);
    e.removable = 1;
    ioctl_setparams(e, e.dk.mem.data(), e.dk.mem.size(), 0);
    drv_touch(e);
    dos.drives[d] = std::move(e);
    fatdrive_reset(d);
    return 0;
}

int drive_writeout(char letter, const char *path) {
    int d = (letter >= 'a' && letter <= 'z') ? letter - 'a' : letter - 'A';
    // The letter needs no range check of its own, as drv_get returns null for numbers outside 0 to
    // 25.
    drvent *e = drv_get(d);
    if (!e || e->kind != DRV_IMAGE) return 1;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    std::vector<uint8_t> buf(1 << 20);
    int rc = 0;
    for (uint64_t off = 0; off < e->dk.length && rc == 0;) {
        // The last piece may be shorter: 1474560 bytes go out as 1048576 and then 425984. Only
        // bytes the medium holds are copied, so the missing end of a cut image stays missing.
        size_t n = (size_t)std::min<uint64_t>(buf.size(), e->dk.length - off);
        // Reads the disk below the drive options, so notready and bad= ranges do not stop the
        // copy.
        if (disk_read(e->dk, off, n, buf.data()) != 0) rc = 1;
        // write may take fewer bytes than offered, so the rest is offered again. A failed read has
        // set rc and skips this loop.
        for (size_t done = 0; rc == 0 && done < n;) {
            ssize_t w = write(fd, buf.data() + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            // Zero counts as a failure too, since repeating a write that makes no progress might
            // never end.
            if (w <= 0) rc = 1;
            else done += (size_t)w;
        }
        off += n;
    }
    // Some file systems report a delayed write error only at close, so its result decides as well.
    if (close(fd) != 0) rc = 1;
    return rc;
}
