// Logging a drive: device parameters or boot record, then the derived layout.
#include "diskio/diskio.h"
#include "diskio/diskinfo.h"
#include "diskio/errors.h"
#include "diskio/ondisk.h"
#include "console/console.h"
#include "diag/alloc.h"
#include "platform/dos.h"
#include <cstring>

namespace {

// The device parameters hold the BIOS parameter block from byte DPB_BPB on; the
// parameter image is the boot record's first bytes, the block at its own offsets.
// The FAT32 form of the parameters (440Dh CX=4860h) has the 53-byte BPB from the same
// place.
enum { DPBSIZE = 38, DPB_BPB = 7, BPBSIZE = 31, DPB32SIZE = 60, BPB32SIZE = 53,
       IMAGESIZE = LAYOUTIMAGE };
static_assert((int)BPB_SECSIZE + (int)BPB32SIZE <= (int)IMAGESIZE);

// The field at boot-record offset off, inside the device parameters.
const uint8_t *dpbfield(const uint8_t *dp, int off) { return dp + DPB_BPB + (off - BPB_SECSIZE); }

int exterr()
{
    int major = 0, minor = 0;
    dos_version(&major, &minor);
    if (major < 3)
        return 1;
    doserror e{};
    dos_exterror(&e);
    return e.code;
}

bool powerof2(uint32_t v) { return v && !(v & (v - 1)); }

// The highest cluster number FAT32's 28 bits leave for data (FFFFFF6h and up are marks).
constexpr uint32_t FAT32LAST = 0x0FFFFFF5;

void layout32(const drivemodel &m, widelayout *l)
{
    l->fatsec = m.ressecs;
    uint64_t data = m.ressecs + (uint64_t)m.nfats * m.fatsecs;
    l->datasec = data > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)data;
    uint32_t n = m.nsectors > l->datasec ? (m.nsectors - l->datasec) / m.clustsecs : 0;
    l->clusters = n > FAT32LAST - 1 ? FAT32LAST - 1 : n;
    l->rootclust = m.rootclust;
    l->rootsecs = 0;
    l->rootsec = l->datasec;
    if (m.rootclust >= 2 && m.rootclust - 2 < l->clusters)
        l->rootsec = l->datasec + (m.rootclust - 2) * (uint32_t)m.clustsecs;
    l->fatbits = 32;
}

}  // namespace

void layoutof(const drivemodel &m, widelayout *l)
{
    if (m.fatbits == 32)
        return layout32(m, l);
    l->rootclust = 0;
    l->fatsec = m.ressecs;
    l->rootsec = m.ressecs + (uint32_t)m.nfats * m.fatsecs;
    // A root directory whose entries do not fill its last sector still occupies it.
    l->rootsecs = ((uint32_t)m.rootents * DE_LEN + m.secsize - 1) / m.secsize;
    l->datasec = l->rootsec + l->rootsecs;
    l->clusters = m.nsectors > l->datasec ? (m.nsectors - l->datasec) / m.clustsecs : 0;
    l->fatbits = l->clusters < 4085 ? 12 : 16;
}

bool derivelayout(drivemodel &m, const uint8_t *img)
{
    m.clustsecs = img[BPB_SPC];
    m.ressecs = le16(img + BPB_RESERVED);
    m.nfats = img[BPB_NFATS];
    m.rootents = le16(img + BPB_ROOTENTS);
    m.nsectors = le16(img + BPB_TOTAL16);
    if (m.nsectors == 0)
        m.nsectors = le32(img + BPB_TOTAL32);
    m.fatsecs = le16(img + BPB_FATSECS);
    m.tracksecs = le16(img + BPB_SPT);
    m.nheads = le16(img + BPB_HEADS);
    m.hidden = le16(img + BPB_HIDDEN);
    bool fat32 = m.extio && m.fatsecs == 0 && m.rootents == 0 && le32(img + BPB_FATSECS32) != 0;
    m.rootclust = 0;
    m.fsinfosec = m.backupsec = 0;
    if (fat32) {
        m.fatsecs = le32(img + BPB_FATSECS32);
        m.rootclust = le32(img + BPB_ROOTCLUST);
        m.fsinfosec = le16(img + BPB_FSINFO);
        m.backupsec = le16(img + BPB_BACKUP);
    }

    // Refused is only what the layout cannot be computed from or what would let a
    // command run past a buffer: the divisors (the sector size's entries per sector,
    // sectors per cluster, per track, heads) and a 64 KiB cluster, whose byte count
    // does not fit clustbytes. Anything else logs as it wraps, so that a damaged boot
    // record can be looked at and repaired: more clusters than 16 bits keep the low
    // bits, a system area beyond the drive or the 16-bit fields wraps them.
    if (m.secsize < 32 || !powerof2(m.secsize) || m.clustsecs == 0 || m.tracksecs == 0 ||
        m.nheads == 0 || (uint32_t)m.secsize * m.clustsecs > 0xFFFF)
        return false;
    m.clustbytes = (uint16_t)(m.secsize * m.clustsecs);
    m.disksize = fat32 ? (uint64_t)m.secsize * m.nsectors : (uint32_t)(m.secsize * m.nsectors);
    // A drive inside its first cylinder (small partitions of 255 heads) has track 0 only.
    uint32_t cyls = (m.nsectors + m.hidden) / m.tracksecs / m.nheads;
    m.maxtrack = (uint16_t)(cyls ? cyls - 1 : 0);
    widelayout l;
    if (fat32) {
        // Nothing of FAT32's is cut: the root is a chain in the data area.
        m.fatbits = 32;
        layoutof(m, &l);
        m.rootsecs = 0;
        m.rootsec = l.rootsec;
        m.dirend = l.datasec - 1;
        // A cluster whose entry the FAT has no room for cannot be part of a file: the
        // highest is the FAT's last, as DOS's FAT32 driver counts it, so that a boot record
        // claiming terabytes of data area does not make the index walk millions of
        // clusters that cannot exist.
        uint64_t entries = (uint64_t)m.fatsecs * m.secsize / 4;
        uint32_t usable = entries < (uint64_t)l.clusters + 2 ? (uint32_t)(entries > 2 ? entries - 2 : 0) : l.clusters;
        m.maxclust = usable + 1;
        return true;
    }
    m.fatbits = 0;
    layoutof(m, &l);
    m.rootsecs = (uint16_t)l.rootsecs;
    m.rootsec = (uint16_t)l.rootsec;
    m.dirend = (uint16_t)(l.datasec - 1);
    m.maxclust = (uint16_t)((m.nsectors - (m.dirend + 1u)) / m.clustsecs + 1);
    m.fatbits = m.maxclust < 0x1000 ? 12 : 16;
    return true;
}

// Step 2: the device parameters. 0 when read, 1 when the driver has no such call,
// else the error to fail with (before the drive-not-ready mapping).
static int devparams(int d, uint8_t *dp)
{
    uint16_t dx = 0;
    if (dos_ioctl_remote(d, &dx) != 0)
        return exterr();
    if (dx & 0x1000)
        return DE_NETWORK;
    int rc = dos_ioctl_getparams(d, dp);
    if (rc == 0)
        return 0;
    if (rc == DOSERR_FUNCTION)
        return 1;
    return exterr();
}

// DOS 7.1 and later serve FAT32 drives (the only ones read through 7305h).
static bool dos71()
{
    int major = 0, minor = 0;
    dos_version(&major, &minor);
    return major > 7 || (major == 7 && minor >= 10);
}

// The FAT32 form of the parameters, as DOS tells FAT32 at mount: no 16-bit FAT size,
// no root entries, a 32-bit FAT size (fields at boot-record offsets, from field()).
template <class F> static bool fat32form(F field)
{
    return le16(field(BPB_FATSECS)) == 0 && le16(field(BPB_ROOTENTS)) == 0 &&
           le32(field(BPB_FATSECS32)) != 0;
}

// The extended DPB's fields used here (offsets after its length word).
enum { XDPB_SECSIZE = 0x02, XDPB_SPCMASK = 0x04, XDPB_ROOTENTS = 0x09, XDPB_FATSECS = 0x0F,
       XDPB_FREE = 0x1F, XDPB_DATASEC = 0x29, XDPB_MAXCLUST = 0x2D, XDPB_FATSECS32 = 0x31,
       XDPB_LEN = 0x3D };

// A FAT32 drive without device parameters (or removable) is measured from the extended
// DPB, as the free-space query measures the others: true with its sector size, its
// size in bytes and its free clusters when DOS serves d as FAT32.
static bool extmeasure(int d, uint16_t *secsize, uint64_t *size, uint32_t *freeclust)
{
    uint8_t b[2 + XDPB_LEN];
    if (dos_getextdpb(d, b, sizeof b) != 0)
        return false;
    const uint8_t *x = b + 2;
    if (le16(x + XDPB_FATSECS) != 0 || le16(x + XDPB_ROOTENTS) != 0 || le32(x + XDPB_FATSECS32) == 0)
        return false;
    *secsize = le16(x + XDPB_SECSIZE);
    uint32_t spc = x[XDPB_SPCMASK] + 1u, top = le32(x + XDPB_MAXCLUST);
    *size = ((uint64_t)le32(x + XDPB_DATASEC) + (uint64_t)(top > 1 ? top - 1 : 0) * spc) * *secsize;
    *freeclust = le32(x + XDPB_FREE);
    return true;
}

static int fail(int code, uint8_t *dp, uint8_t *boot)
{
    if (boot)
        freep(boot);
    if (dp)
        freep(dp);
    return diskrefuse(code);
}

int logdrive(int d)
{
    drivemodel m = diskinfo;     // new values; diskinfo takes them only on success
    m.freeclust = 0;
    uint8_t *dp = (uint8_t *)alloc(1, DPBSIZE);
    if (!dp)
        return fail(DE_NOMEM, nullptr, nullptr);

    uint16_t secsize = 0;
    uint64_t size = 0;
    int outcome = devparams(d, dp);
    if (outcome == DOSERR_NOTREADY)
        return fail(DE_NOTREADY, dp, nullptr);
    if (outcome > 1)
        return fail(outcome, dp, nullptr);
    if (outcome == 0) {
        secsize = le16(dpbfield(dp, BPB_SECSIZE));
        uint32_t n = le16(dpbfield(dp, BPB_TOTAL16));
        if (n == 0)
            n = le32(dpbfield(dp, BPB_TOTAL32));
        size = (uint64_t)n * secsize;
    }
    // On DOS 7.1 the parameters of a FAT32 drive are read in their FAT32 form (440Dh
    // CX=4860h); the classic block has no room for the 32-bit FAT size.
    bool v71 = dos71();
    m.extio = 0;
    if (outcome == 0 && v71) {
        uint8_t *dp32 = (uint8_t *)alloc(1, DPB32SIZE);
        if (!dp32)
            return fail(DE_NOMEM, dp, nullptr);
        if (dos_ioctl_getparams32(d, dp32) == 0 && fat32form([&](int off) { return dpbfield(dp32, off); })) {
            m.extio = 1;
            freep(dp);
            dp = dp32;
        } else
            freep(dp32);
    }

    int rem = 0;
    m.removable = dos_ioctl_removable(d, &rem) == 0 && rem == 1;

    int result = LOG_DPB;
    uint32_t xfree = 0;
    if ((outcome == 1 || m.removable) && v71 && extmeasure(d, &secsize, &size, &xfree)) {
        m.extio = 1;
        result = LOG_BOOT;
        m.freeclust = xfree;
    } else if (outcome == 1 || m.removable) {
        lasterr.code = -1;
        result = LOG_BOOT;
        uint16_t avail = 0, bps = 0, total = 0;
        uint16_t ax = dos_freespace(d, &avail, &bps, &total);
        if (ax < 255 && lasterr.code == -1) {
            secsize = bps;
            size = (uint64_t)bps * total * ax;
            m.freeclust = avail;
        } else {
            int x = exterr();
            if (x == DOSERR_NOTREADY)
                return fail(DE_NOTREADY, dp, nullptr);
            if (outcome == 1)
                return fail(x, dp, nullptr);
            result = LOG_DPB;
        }
    }

    // The drive size decides how sector 0 is read. It is taken whole (not wrapped at
    // 32 bits), so a huge drive never passes for a small one.
    m.bigdisk = size >= 0x2000000;

    if (secsize < 32 || !powerof2(secsize))
        return fail(DE_BADMEDIA, dp, nullptr);
    uint8_t *boot = (uint8_t *)alloc(1, secsize);
    if (!boot)
        return fail(DE_NOMEM, dp, nullptr);
    int r = m.extio ? absreadext(0x25, d - 1, 0, boot)
            : m.bigdisk ? absreadbig(0x25, d - 1, 0, boot) : absread(0x25, d - 1, 0, boot);
    // The free-space figure counts only the data area, so a drive just over 32 MiB can
    // pass for a small one; DOS then refuses the classic form with 7.
    if (r == DE_BADMEDIA && !m.extio && !m.bigdisk && absreadbig(0x25, d - 1, 0, boot) == -1) {
        m.bigdisk = 1;
        r = -1;
    }
    if (r != -1)
        return fail(r, dp, boot);

    strcpy(m.oemname, "?");
    strcpy(m.volume, "?");
    if (bootjump(boot)) {
        memcpy(m.oemname, boot + BS_OEMNAME, 8);
        m.oemname[8] = 0;
    } else {
        if (m.removable)
            result = LOG_DPB;
        if (outcome != 0)
            return fail(DE_BADBOOT, dp, boot);
    }

    m.drive = d;
    m.secsize = secsize;
    uint8_t img[IMAGESIZE] = {0};
    if (result == LOG_BOOT) {
        memcpy(img, boot, secsize < IMAGESIZE ? secsize : (uint16_t)IMAGESIZE);
        if (le16(img + BPB_SECSIZE) != secsize) {
            result = LOG_DPB;
            strcpy(m.oemname, "?");
        }
    }
    // A boot record whose fields cannot be used (no heads, no sectors per track, no
    // sectors per cluster) gives way to the device parameters when there are any, as
    // one that is not valid does, so that such a floppy can be opened and repaired.
    if (result == LOG_BOOT && outcome == 0 && !derivelayout(m, img)) {
        result = LOG_DPB;
        strcpy(m.oemname, "?");
    }
    if (result == LOG_DPB)
        memcpy(img + BPB_SECSIZE, dp + DPB_BPB, m.extio ? BPB32SIZE : BPBSIZE);
    // A sector size that disagrees on a drive without device parameters leaves no
    // usable source: the zeroed block fails the layout below.
    if (!derivelayout(m, img))
        return fail(DE_BADMEDIA, dp, boot);
    freep(boot);
    freep(dp);

    diskinfo = m;
    dos_setdrive(d - 1);
    redisplay = 1;
    ioerror = 0;
    return result;
}

void logreport(int result)
{
    if (diskinfo.removable && result == LOG_DPB)
        cprint("%s", "\nInvalid BOOT record. Using DPB.");
    else if (!diskinfo.removable && result == LOG_BOOT)
        cprint("%s", "\nDPB not supported (ramdrive?)");
}
