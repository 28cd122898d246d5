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
enum { DPBSIZE = 38, DPB_BPB = 7, BPBSIZE = 31, IMAGESIZE = BPB_SECSIZE + BPBSIZE };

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

}  // namespace

void layoutof(const drivemodel &m, widelayout *l)
{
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

    // Refused is only what the layout cannot be computed from or what would let a
    // command run past a buffer: the divisors (the sector size's entries per sector,
    // sectors per cluster, per track, heads) and a 64 KiB cluster, whose byte count
    // does not fit clustbytes. Anything else logs as it wraps, so that a damaged boot
    // record can be looked at and repaired: more clusters than 16 bits keep the low
    // bits, a system area beyond the drive or the 16-bit fields wraps them.
    if (m.secsize < 32 || !powerof2(m.secsize) || m.clustsecs == 0 || m.tracksecs == 0 ||
        m.nheads == 0 || (uint32_t)m.secsize * m.clustsecs > 0xFFFF)
        return false;
    widelayout l;
    layoutof(m, &l);
    m.rootsecs = (uint16_t)l.rootsecs;
    m.rootsec = (uint16_t)l.rootsec;
    m.dirend = (uint16_t)(l.datasec - 1);
    m.clustbytes = (uint16_t)(m.secsize * m.clustsecs);
    m.disksize = (uint32_t)m.secsize * m.nsectors;
    m.maxclust = (uint16_t)((m.nsectors - (m.dirend + 1u)) / m.clustsecs + 1);
    // A drive inside its first cylinder (small partitions of 255 heads) has track 0 only.
    uint32_t cyls = (m.nsectors + m.hidden) / m.tracksecs / m.nheads;
    m.maxtrack = (uint16_t)(cyls ? cyls - 1 : 0);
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

    int rem = 0;
    m.removable = dos_ioctl_removable(d, &rem) == 0 && rem == 1;

    int result = LOG_DPB;
    if (outcome == 1 || m.removable) {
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
    int r = m.bigdisk ? absreadbig(0x25, d - 1, 0, boot) : absread(0x25, d - 1, 0, boot);
    // The free-space figure counts only the data area, so a drive just over 32 MiB can
    // pass for a small one; DOS then refuses the classic form with 7.
    if (r == DE_BADMEDIA && !m.bigdisk && absreadbig(0x25, d - 1, 0, boot) == -1) {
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
        memcpy(img + BPB_SECSIZE, dp + DPB_BPB, BPBSIZE);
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
