// Recognising what a disk holds: disk-image containers by their signatures, then file
// systems and partition tables by libblkid. Only what is positively recognised counts;
// anything else is opened as the sectors it has.
#include "platform/media/identify.h"
#include "platform/media/container.h"
#include "platform/media/mbr.h"

#include <blkid/blkid.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// ---- containers ------------------------------------------------------------------------
const char CONVERT[] = "convert it with qemu-img convert -O raw";

struct containerrow {
    uint32_t at;                   // where the signature lies (from the start)
    const char *sig;
    uint32_t len;
    const char *shortname, *what, *todo;
    int opener;                    // how it is opened
    const char *format;            // the opener's name of the format
};
// offset  signature                       name     what                                todo     opener     format
const containerrow containers[] = {
    {0,    "QFI\xfb\0\0\0\x01",     8,  "qcow",   "a qcow disk image",                CONVERT, OPEN_QEMU, "qcow"},
    {0,    "QFI\xfb",               4,  "qcow2",  "a qcow2 disk image",               CONVERT, OPEN_QEMU, "qcow2"},
    {0,    "conectix",              8,  "VHD",    "a VHD disk image (dynamic)",       CONVERT, OPEN_QEMU, "vpc"},
    {0,    "vhdxfile",              8,  "VHDX",   "a VHDX disk image",                CONVERT, OPEN_QEMU, "vhdx"},
    {0,    "KDMV",                  4,  "VMDK",   "a VMDK disk image",                CONVERT, OPEN_QEMU, "vmdk"},
    {0,    "COWD",                  4,  "VMDK",   "a VMDK disk image",                CONVERT, OPEN_QEMU, "vmdk"},
    {0,    "# Disk DescriptorFile", 21, "VMDK",   "a VMDK disk descriptor",           CONVERT, OPEN_QEMU, "vmdk"},
    {0x40, "\x7f\x10\xda\xbe",      4,  "VDI",    "a VDI disk image",                 CONVERT, OPEN_QEMU, "vdi"},
    {0,    "EVF\x09\x0d\x0a\xff\x00", 8, "E01",  "an EWF (E01) disk image",          "",      OPEN_EWF,  "ewf"},
    {0,    "EVF2\x0d\x0a\x81\x00",  8,  "Ex01",   "an EWF (Ex01) disk image",
     "convert it with ewfexport -f raw", OPEN_NONE, ""},
    {0,    "IMD ",                  4,  "IMD",    "an ImageDisk floppy archive",      "",      OPEN_DSK,  "imd"},
    {0,    "TD\0",                  3,  "TD0",    "a Teledisk floppy archive",        "",      OPEN_DSK,  "tele"},
    {0,    "td\0",                  3,  "TD0",    "a Teledisk floppy archive",        "",      OPEN_DSK,  "tele"},
    {0,    "CQ\x14",                3,  "CopyQM", "a CopyQM floppy archive",          "",      OPEN_DSK,  "copyqm"},
};

void setname(diskid *id, int kind, const char *shortname, const char *what, const char *todo) {
    id->kind = kind;
    snprintf(id->shortname, sizeof id->shortname, "%s", shortname);
    snprintf(id->what, sizeof id->what, "%s", what);
    snprintf(id->todo, sizeof id->todo, "%s", todo ? todo : "");
}

bool readat(int fd, uint64_t off, void *buf, size_t n) {
    return pread(fd, buf, n, (off_t)off) == (ssize_t)n;
}

// A fixed VHD is the raw disk with a 512-byte footer after it; its disk type (big-endian,
// footer byte 60) is 2.
bool fixedvhd(int fd, uint64_t size) {
    uint8_t f[512];
    if (size < 1024 || !readat(fd, size - 512, f, sizeof f)) return false;
    return std::memcmp(f, "conectix", 8) == 0 && f[60] == 0 && f[61] == 0 && f[62] == 0 && f[63] == 2;
}

bool container(int fd, uint64_t size, diskid *id) {
    uint8_t head[0x48];
    if (size < sizeof head || !readat(fd, 0, head, sizeof head)) return false;
    for (const containerrow &c : containers) {
        if (std::memcmp(head + c.at, c.sig, c.len) != 0) continue;
        setname(id, ID_CONTAINER, c.shortname, c.what, c.todo);
        id->opener = c.opener;
        snprintf(id->format, sizeof id->format, "%s", c.format);
        return true;
    }
    if (fixedvhd(fd, size)) {
        setname(id, ID_CONTAINER, "VHD", "a VHD disk image (fixed)", CONVERT);
        id->opener = OPEN_QEMU;
        snprintf(id->format, sizeof id->format, "vpc");
        return true;
    }
    return false;
}

// ---- file systems ----------------------------------------------------------------------
struct fsrow { const char *type, *shortname, *what; };
// libblkid type         name        what
const fsrow filesystems[] = {
    {"exfat",             "exFAT",    "an exFAT file system"},
    {"ntfs",              "NTFS",     "an NTFS file system"},
    {"ext2",              "ext2",     "an ext2 file system"},
    {"ext3",              "ext3",     "an ext3 file system"},
    {"ext4",              "ext4",     "an ext4 file system"},
    {"jbd",               "ext3/4 journal", "an ext3/4 external journal"},
    {"btrfs",             "btrfs",    "a btrfs file system"},
    {"xfs",               "XFS",      "an XFS file system"},
    {"iso9660",           "ISO 9660", "an ISO 9660 file system"},
    {"udf",               "UDF",      "a UDF file system"},
    {"hfsplus",           "HFS+",     "an HFS+ file system"},
    {"hfs",               "HFS",      "an HFS file system"},
    {"apfs",              "APFS",     "an APFS container"},
    {"swap",              "swap",     "a Linux swap area"},
    {"crypto_LUKS",       "LUKS",     "a LUKS encrypted volume"},
    {"LVM2_member",       "LVM",      "an LVM physical volume"},
    {"linux_raid_member", "RAID",     "a Linux RAID member"},
    {"zfs_member",        "ZFS",      "a ZFS pool member"},
    {"squashfs",          "squashfs", "a squashfs file system"},
    {"f2fs",              "F2FS",     "an F2FS file system"},
};

void otherfs(const std::string &type, diskid *id) {
    for (const fsrow &f : filesystems)
        if (type == f.type) return setname(id, ID_OTHERFS, f.shortname, f.what, nullptr);
    char what[64];
    snprintf(what, sizeof what, "%s %s file system", std::strchr("aeiouAEIOU", type[0]) ? "an" : "a", type.c_str());
    setname(id, ID_OTHERFS, type.c_str(), what, nullptr);
}

void fat(const std::string &version, diskid *id) {
    id->fatbits = version == "FAT32" ? 32 : version == "FAT12" ? 12 : 16;
    char name[8];
    snprintf(name, sizeof name, "FAT%d", id->fatbits);
    setname(id, id->fatbits == 32 ? ID_FAT32 : ID_FAT, name, id->fatbits == 32 ? "a FAT32 file system" : "a FAT file system",
            nullptr);
}

std::string value(blkid_probe pr, const char *name) {
    const char *v = nullptr;
    size_t n = 0;
    if (blkid_probe_lookup_value(pr, name, &v, &n) != 0 || !v) return "";
    return std::string(v, strnlen(v, n));
}

// A table with nothing in it is what a FAT boot record with a damaged BPB looks like
// (zeros, and the 55AA signature, where the entries would be): no partition table. One
// that cannot be walked is one, so that mounting it says why.
bool holdsparts(int fd, uint64_t size, int gpt) {
    std::vector<partent> list;
    char why[160];
    return part_list(fd, size, gpt, &list, why, sizeof why) != 0 || !list.empty();
}

// The command line looks at an image whole to find its partitions and the mount looks at
// it again a moment later: the second look at the same bytes of an unchanged file is the
// first one's answer. Any write moves a file's ctime, but only from one clock tick (a few
// ms) to the next: a look is kept only when the file last changed 20 ms or more before it,
// so that a later write shows. A device's node shows no write, so devices are looked at
// every time. The answer is kept one second.
struct lastlook {
    bool valid = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t bytes = 0;
    timespec mtime{}, ctime{}, when{};
    uint64_t off = 0, size = 0;
    int whole = 0;
    diskid id;
};
lastlook last;

bool sametime(const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
int64_t ns(const timespec &t) { return (int64_t)t.tv_sec * 1'000'000'000 + t.tv_nsec; }

// The look fd's bytes [off, off + size) would have now, as a key (valid: it may be kept).
lastlook lookkey(int fd, uint64_t off, uint64_t size, int whole) {
    lastlook k;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return k;
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &k.when) != 0 || clock_gettime(CLOCK_REALTIME, &now) != 0) return k;
    k.valid = ns(now) - ns(st.st_ctim) >= 20'000'000;
    k.dev = st.st_dev;
    k.ino = st.st_ino;
    k.bytes = st.st_size;
    k.mtime = st.st_mtim;
    k.ctime = st.st_ctim;
    k.off = off;
    k.size = size;
    k.whole = whole;
    return k;
}

bool samelook(const lastlook &a, const lastlook &b) {
    return a.valid && b.valid && a.dev == b.dev && a.ino == b.ino && a.bytes == b.bytes &&
           sametime(a.mtime, b.mtime) && sametime(a.ctime, b.ctime) && a.off == b.off && a.size == b.size &&
           a.whole == b.whole && ns(b.when) - ns(a.when) <= 1'000'000'000;
}

int look(int fd, uint64_t off, uint64_t size, int whole, diskid *id);

}  // namespace

int identify(int fd, uint64_t off, uint64_t size, int whole, diskid *id) {
    lastlook k = lookkey(fd, off, size, whole);
    if (samelook(last, k)) {
        *id = last.id;
        return 0;
    }
    int rc = look(fd, off, size, whole, id);
    last = k;
    last.valid = k.valid && rc == 0;
    last.id = *id;
    return rc;
}

namespace {

int look(int fd, uint64_t off, uint64_t size, int whole, diskid *id) {
    *id = diskid{};
    if (whole && container(fd, size, id)) return 0;
    blkid_probe pr = blkid_new_probe();
    if (!pr) return 1;
    if (blkid_probe_set_device(pr, fd, (blkid_loff_t)off, (blkid_loff_t)size) != 0) {
        blkid_free_probe(pr);
        return 1;
    }
    blkid_probe_enable_superblocks(pr, 1);
    blkid_probe_set_superblocks_flags(pr, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION);
    blkid_probe_enable_partitions(pr, whole);
    // Every match, not the first: a FAT boot record among them wins, since a damaged
    // FAT disk with a stray signature in it is still the disk to repair.
    std::string fs, fatversion, table;
    bool isfat = false;
    while (blkid_do_probe(pr) == 0) {
        std::string type = value(pr, "TYPE"), pt = value(pr, "PTTYPE");
        if (type == "vfat" || type == "msdos") {
            isfat = true;
            fatversion = value(pr, "VERSION");
        } else if (!type.empty() && fs.empty()) {
            fs = type;
        }
        // Other table kinds libblkid knows (BSD, Atari, ...) are matched on too little to
        // refuse a disk for.
        if ((pt == "dos" || pt == "gpt") && table.empty()) table = pt;
    }
    blkid_free_probe(pr);
    // A file system's boot sector may pass for an empty MBR (exFAT's does): the file
    // system is what the disk is.
    if (isfat) fat(fatversion, id);
    else if (!fs.empty()) otherfs(fs, id);
    else if (!table.empty() && holdsparts(fd, size, table == "gpt")) {
        id->gpt = table == "gpt";
        setname(id, ID_PARTED, id->gpt ? "GPT" : "MBR", id->gpt ? "a GPT-partitioned disk" : "an MBR-partitioned disk",
                nullptr);
    }
    return 0;
}

}  // namespace

bool id_container(int fd, uint64_t size, diskid *id) {
    *id = diskid{};
    return container(fd, size, id);
}

bool fat32_allowed = true;

void id_notfat32(diskid *id) {
    if (id->kind == ID_FAT32) fat("FAT16", id);
}

bool id_refused(const diskid &id, char *why, size_t whylen) {
    const char *work = "VORBIX works on FAT12 and FAT16 drives";
    if (id.kind == ID_OTHERFS || (id.kind == ID_FAT32 && !fat32_mounts())) {
        snprintf(why, whylen, "%s; %s", id.what, work);
        return true;
    }
    if (id.kind == ID_CONTAINER) {
        // (one opened as the disk inside has nothing to do; here it is inside another)
        snprintf(why, whylen, "%s%s%s", id.what, id.todo[0] ? "; " : "", id.todo);
        return true;
    }
    return false;
}
