// FAT12/FAT16 builder over a byte buffer: the boot record is its own, the rest goes
// through the driver on a memory disk.
#include "platform/fatfs/fatbuild.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/fatfs/fatdir.h"
#include "platform/fatfs/fatent.h"
#include "platform/fatfs/fatfile.h"
#include "platform/media/endian.h"

namespace {

// Prints a message and waits for a key, then tries the next boot device.
const uint8_t loader[] = {
    0xFA, 0x31, 0xC0, 0x8E, 0xD8, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0xFB,  // cli; ds=ss=0; sp=7C00
    0xBE, 0x00, 0x00,                                                  // mov si, message
    0xAC, 0x84, 0xC0, 0x74, 0x09,                                      // lodsb; test; jz done
    0xB4, 0x0E, 0xBB, 0x07, 0x00, 0xCD, 0x10, 0xEB, 0xF2,              // teletype; loop
    0x31, 0xC0, 0xCD, 0x16, 0xCD, 0x19,                                // key; int 19h
};
// Stored with its closing zero (sizeof counts it), which is what ends the loader's teletype loop.
const char notboot[] = "\r\nThis disk is not bootable. Press a key to try the next one.\r\n";

// The driver on the builder's buffer, for one call.
struct drive {
    memdev dev;
    ffdrive d;
    ffvol v;
    fbvol &fv;
    // Wraps the buffer without copying it, so what the driver writes lands in the image. d points
    // at the dev in the same object: a copied drive would still refer to the first one.
    explicit drive(fbvol &f) : dev(f.img, f.size, f.l.secsize), fv(f) {
        d.dev = &dev;
        d.nextfree = f.nextfree;
    }
    // Runs on error returns too, so the next fb_ call goes on searching where this one stopped.
    ~drive() { fv.nextfree = d.nextfree; }
    // Needs a boot record already in the buffer, and has to succeed before v is used.
    int mount() { return ff_mount(d, &v); }
};

// "readme.txt" -> "README  TXT"; false for a name that is not a valid 8.3 name.
bool name83(const std::string &s, uint8_t out[11]) {
    std::memset(out, ' ', 11);
    size_t dot = s.find('.');
    std::string base = s.substr(0, dot), ext = dot == std::string::npos ? "" : s.substr(dot + 1);
    // The split is at the first dot, so "A.B.C" gives the extension "B.C" and is refused here;
    // "README." passes with a blank extension.
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos)
        return false;
    auto ok = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
               std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
    };
    for (size_t i = 0; i < base.size(); i++) {
        if (!ok(base[i])) return false;
        out[i] = (uint8_t)std::toupper((unsigned char)base[i]);
    }
    for (size_t i = 0; i < ext.size(); i++) {
        if (!ok(ext[i])) return false;
        out[8 + i] = (uint8_t)std::toupper((unsigned char)ext[i]);
    }
    return true;
}

// Splits "A\B\C.TXT" into the parent's first cluster and the last name.
int walk(drive &x, const char *path, uint32_t *dir, uint8_t name[11]) {
    // For "A\B\C.TXT" the loop looks up A in the root (dir 0), then B in A's cluster, and returns
    // with dir at B and name holding "C       TXT". The last name is not looked up; that is left
    // to the caller. A doubled or trailing backslash gives an empty part, which name83 refuses.
    std::string p(path);
    *dir = 0;
    size_t start = 0;
    while (start < p.size() && p[start] == '\\') start++;
    for (;;) {
        size_t sep = p.find('\\', start);
        std::string part = p.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        if (!name83(part, name)) return FE_NOPATH;          // as DOS answers a create
        if (sep == std::string::npos) return FE_OK;
        uint8_t ent[DIR_LEN];
        ffslot s;
        int e = ff_lookup(x.v, *dir, name, ent, &s);
        // A file in the middle of a path counts as a missing directory; other driver errors go up
        // unchanged.
        if (e == FE_NOFILE || (!e && !(ent[DIR_ATTR] & ATTR_DIR))) return FE_NOPATH;
        if (e) return e;
        *dir = ff_entclus(x.v, ent);
        start = sep + 1;
    }
}

// Opens the path's parent; FE_EXISTS when the name is taken (want: whether it may be).
int parent(drive &x, const char *path, uint32_t *dir, uint8_t name[11], uint8_t ent[DIR_LEN]) {
    if (int rc = x.mount()) return rc;
    if (int rc = walk(x, path, dir, name)) return rc;
    ffslot s;
    int e = ff_lookup(x.v, *dir, name, ent, &s);
    // Here not finding the name is the success: the callers are about to create it.
    if (e == FE_OK) return FE_EXISTS;
    return e == FE_NOFILE ? FE_OK : e;
}

}  // namespace

fbtime fb_time(int year, int month, int day, int hour, int min, int sec) {
    fbtime t;
    // Year from 1980 in the top 7 bits, then 4 bits of month and 5 of day: 31 May 1994 is 14 << 9
    // | 5 << 5 | 31 = 1CBFh. Nothing is range-checked, and an odd second is rounded down, as the
    // time counts in twos.
    t.date = (uint16_t)((year - 1980) << 9 | month << 5 | day);
    t.time = (uint16_t)(hour << 11 | min << 5 | sec / 2);
    return t;
}

int fb_format(std::vector<uint8_t> &img, const fatlayout &l, const char *oem, const char *label,
              uint32_t serial, fbvol *v) {
    img.assign((size_t)l.nsectors * l.secsize, 0);
    *v = fbvol{};
    // v borrows the vector's storage: resizing or freeing img afterwards leaves v pointing at
    // nothing.
    v->img = img.data();
    v->size = img.size();
    v->l = l;
    uint8_t *b = img.data();
    b[BS_JMP] = 0xEB;                            // to BS_CODE
    // The displacement counts from the end of the two-byte jump: 3Eh - 2 = 3Ch. It is set again
    // below, once ext is added for FAT32.
    b[BS_JMP + 1] = BS_CODE - 2;
    b[BS_JMP + 2] = 0x90;
    char o[9];
    std::memset(o, ' ', 8);
    std::memcpy(o, oem, std::min<size_t>(8, std::strlen(oem)));
    std::memcpy(b + BS_OEMNAME, o, 8);
    put16(b + BPB_SECSIZE, l.secsize);
    b[BPB_SPC] = l.spc;
    put16(b + BPB_RESERVED, l.res);
    b[BPB_NFATS] = l.nfats;
    put16(b + BPB_ROOTENTS, l.rootents);
    // Exactly one of the two total fields is filled: 2880 sectors go here, 70000 into BPB_TOTAL32.
    // boot_decode takes the 32-bit field only when this one is 0.
    put16(b + BPB_TOTAL16, l.nsectors < 65536 ? l.nsectors : 0);
    b[BPB_MEDIA] = l.media;
    put16(b + BPB_FATSECS, l.fatsecs);
    put16(b + BPB_SPT, l.spt);
    put16(b + BPB_HEADS, l.heads);
    put32(b + BPB_HIDDEN, l.hidden);
    put32(b + BPB_TOTAL32, l.nsectors < 65536 ? 0 : l.nsectors);
    const bool f32 = l.fatsecs32 != 0;
    // 24h + 1Ch = 40h, the end of FAT32's parameter block; the loader moves from 3Eh to 5Ah in the
    // same way.
    const uint32_t ext = f32 ? 0x1C : 0;           // FAT32's fields push the extended ones on
    if (f32) {
        put32(b + BPB_FATSECS32, l.fatsecs32);
        put32(b + BPB_ROOTCLUS, l.rootclus);
        put16(b + BPB_FSINFO, l.fsinfo);
        put16(b + BPB_BKBOOT, l.bkboot);
    }
    bootrec r;
    boot_decode(b, &r);
    // The layout is judged by what boot_decode reads back. Refused as well are a FAT type other
    // than the one asked for, a FAT16 with 65525 clusters or more, and FATs too short for all
    // clusters (maxclust is then cut). The default layout has 2847 clusters and 3072 FAT12
    // entries, so maxclust is 2848 and it passes.
    if (r.layout != BOOT_OK || r.records != BOOT_OK || r.fat32 != f32 || (!f32 && r.clusters >= 65525) ||
        r.maxclust != r.clusters + 1)
        return FE_BADBOOT;
    v->rootsec = r.rootsec;
    v->datasec = r.datasec;
    v->clusters = r.clusters;
    v->fatbits = r.fatbits;
    b[BS_JMP + 1] = (uint8_t)(BS_CODE + ext - 2);
    b[BS_DRVNUM + ext] = l.media == 0xF8 ? 0x80 : 0x00;
    b[BS_BOOTSIG + ext] = 0x29;
    put32(b + BS_VOLID + ext, serial);
    char lab[12];
    std::memset(lab, ' ', 11);
    if (label) std::memcpy(lab, label, std::min<size_t>(11, std::strlen(label)));
    std::memcpy(b + BS_VOLLAB + ext, label ? lab : "NO NAME    ", 11);
    std::memcpy(b + BS_FILSYSTYPE + ext, f32 ? "FAT32   " : v->fatbits == 12 ? "FAT12   " : "FAT16   ", 8);
    std::memcpy(b + BS_CODE + ext, loader, sizeof loader);
    uint32_t msg = BS_CODE + ext + sizeof loader;
    // The loader is 34 bytes long and the BIOS loads the sector at 7C00h, so on FAT12/16 the
    // message is at 3Eh + 22h = 60h and the operand is 7C60h. The 12 is the operand's offset in
    // loader: adding or removing bytes before it means changing this too.
    put16(b + BS_CODE + ext + 12, 0x7C00 + msg);  // the loader's mov si operand
    std::memcpy(b + msg, notboot, sizeof notboot);
    b[BS_SIG] = 0x55;
    b[BS_SIG + 1] = 0xAA;
    if (f32) {
        // FSInfo with every cluster free; the root's cluster, taken below, moves the count.
        uint8_t *fsi = b + (size_t)l.fsinfo * l.secsize;
        put32(fsi + FSI_LEADSIG, FSI_LEAD);
        put32(fsi + FSI_STRUCSIG, FSI_STRUC);
        put32(fsi + FSI_FREE, r.clusters);
        put32(fsi + FSI_NEXTFREE, l.rootclus);
        put32(fsi + FSI_TRAILSIG, FSI_TRAIL);
    }
    {
        drive x(*v);
        if (int rc = x.mount()) return rc;
        // Entries 0 and 1 belong to no cluster, as numbering starts at 2: the first carries the
        // media byte under set bits, the second an end mark.
        int e = ff_setfat(x.v, 0, 0x0FFFFF00u | l.media);
        if (!e) e = ff_setfat(x.v, 1, f32 ? 0x0FFFFFFF : 0xFFFF);
        // The root is a chain of one cluster, already an empty directory because the image was
        // zeroed.
        if (!e && f32) e = ff_setfat(x.v, l.rootclus, fatent_eoc(32));
        if (!e) e = ff_flushfat(x.v);
        if (e) return e;
    }
    // Copied only after the drive above is gone, so that the backup FSInfo has what the driver
    // changed. By default sectors 0 and 1 go to 6 and 7.
    if (f32 && l.bkboot && l.bkboot != 0xFFFF) {   // the backup of the boot record and FSInfo
        std::memcpy(b + (size_t)l.bkboot * l.secsize, b, l.secsize);
        std::memcpy(b + (size_t)(l.bkboot + 1) * l.secsize, b + (size_t)l.fsinfo * l.secsize, l.secsize);
    }
    // The fixed time makes equal arguments give equal images.
    if (label) return fb_label(*v, label, fb_time(1994, 5, 31, 12, 0, 0));
    return FE_OK;
}

int fb_label(fbvol &v, const char *label, fbtime t) {
    drive x(v);
    if (int rc = x.mount()) return rc;
    uint8_t n[11];
    std::memset(n, ' ', 11);
    for (size_t i = 0; i < 11 && label[i]; i++) n[i] = (uint8_t)std::toupper((unsigned char)label[i]);
    ffslot s;
    bool found = false;
    // The callback returns true to go on and false to stop at the first label. Long-name entries
    // have the label bit set too, so they must be ruled out before it is tested.
    int e = ff_slots(x.v, 0, 0, false, [&](const uint8_t *ent, const ffslot &at) {
        if (ent[DIR_NAME] == DIR_DELETED || ent[DIR_ATTR] == ATTR_LONGNAME || !(ent[DIR_ATTR] & ATTR_LABEL))
            return true;
        s = at;
        found = true;
        return false;
    });
    // An existing label is overwritten in its own slot, so the root never gains a second one here.
    // The label in the boot record stays as fb_format wrote it.
    if (!e && !found) e = ff_freeslot(x.v, 0, &s);
    if (e) return e;
    uint8_t ent[DIR_LEN];
    ff_makeentry(ent, n, ATTR_LABEL, 0, 0, t);
    return ff_putslot(x.v, s, ent);
}

int fb_mkdir(fbvol &v, const char *path, fbtime t) {
    drive x(v);
    uint32_t dir;
    uint8_t n[11], ent[DIR_LEN];
    // Only the last name is created: with A missing, "A\B" fails with FE_NOPATH.
    if (int rc = parent(x, path, &dir, n, ent)) return rc;
    return ff_mkdir(x.d, dir, n, t);
}

int fb_writefile(fbvol &v, const char *path, const void *data, uint32_t len, fbtime t,
                 const uint32_t *clusters, uint8_t attr) {
    drive x(v);
    uint32_t dir;
    uint8_t n[11], ent[DIR_LEN];
    if (int rc = parent(x, path, &dir, n, ent)) return rc;
    // Rounded up, in 64 bits so that a length near 4 GB does not wrap: with 512-byte clusters 1025
    // bytes need 3, and an empty file needs none.
    uint32_t need = (uint32_t)(((uint64_t)len + x.v.clustbytes - 1) / x.v.clustbytes);
    // Every cluster is there before the entry is made, so a full disk leaves nothing.
    if (clusters) {
        for (uint32_t i = 0; i < need; i++) {
            uint32_t c = clusters[i], val;
            // A cluster listed twice would still read as free both times, since nothing is
            // allocated yet; hence the search through the earlier ones.
            if (!ff_incluster(x.v, c) || std::find(clusters, clusters + i, c) != clusters + i)
                return FE_FULL;
            if (int e = ff_getfat(x.v, c, &val)) return e;
            if (val != 0) return FE_FULL;
        }
    } else {
        uint32_t free;
        if (int e = ff_freecount(x.v, &free, need)) return e;
        if (free < need) return FE_FULL;
    }
    fffile f;
    if (int e = ff_create(x.d, dir, n, attr, t, &f)) return e;
    // The list must be in place before ff_write, which takes the clusters; it stays the caller's
    // memory.
    f.want = clusters;
    f.nwant = clusters ? need : 0;
    uint32_t done = 0;
    int e = ff_write(f, data, len, &done);
    // Closed even after a failed write, whose error is the one reported.
    int e2 = ff_close(f, t);
    if (e || e2) return e ? e : e2;
    // A write that stops short without an error counts as a full disk.
    return done == len ? FE_OK : FE_FULL;
}

int fb_delete(fbvol &v, const char *path) {
    drive x(v);
    if (int rc = x.mount()) return rc;
    uint32_t dir;
    uint8_t n[11], ent[DIR_LEN];
    // walk and not parent, because here the name has to exist.
    if (int rc = walk(x, path, &dir, n)) return rc;
    ffslot s;
    int e = ff_lookup(x.v, dir, n, ent, &s);
    // A directory is answered like a missing file, so it cannot be removed this way and its
    // contents lose no chain.
    if (e == FE_NOFILE || (!e && (ent[DIR_ATTR] & ATTR_DIR))) return FE_NOFILE;
    if (e) return e;
    return ff_remove(x.d, dir, n);
}
