// The sector I/O dispatcher and absolute disk access.
#include "diskio/diskio.h"
#include "diskio/diskinfo.h"
#include "diskio/errors.h"
#include "diskio/position.h"
#include "diskio/buffers.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include <cstring>

// Carries out position changes, one-sector transfers and drive logging behind a single request
// switch. A move stores the new sector first, then works out its physical place and reads it, so
// after a failed read the position is already the new one. Transfers pick the classic or the
// packet form by diskinfo.bigdisk, and a failure becomes the pending error through diskerror.
int logdrive(int drive);    // logdrive.cpp

int absread(int intno, int drive, uint32_t sec, void *buf)
{
    uint8_t al = 0;
    int rc;
    if (intno == 0x25)
        rc = dos_absread(drive, 1, (uint16_t)sec, buf, &al);
    else if (intno == 0x26)
        rc = dos_abswrite(drive, 1, (uint16_t)sec, buf, &al);
    else
        return DE_UNKNOWNCMD;
    // Success is -1 because 0 is itself an error code, write protection.
    return rc == 0 ? -1 : al;
}

// The large form's packet: sector, count, the buffer as segment:offset.
static void makepacket(uint8_t *packet, uint32_t sec, void *buf, uint16_t count = 1)
{
    uint16_t off = mem_off(buf), seg = mem_seg(buf);
    packet[0] = (uint8_t)sec;
    packet[1] = (uint8_t)(sec >> 8);
    packet[2] = (uint8_t)(sec >> 16);
    packet[3] = (uint8_t)(sec >> 24);
    packet[4] = (uint8_t)count;
    packet[5] = (uint8_t)(count >> 8);
    packet[6] = (uint8_t)off;
    packet[7] = (uint8_t)(off >> 8);
    packet[8] = (uint8_t)seg;
    packet[9] = (uint8_t)(seg >> 8);
}

int absreadbig(int intno, int drive, uint32_t sec, void *buf)
{
    // The packet carries the buffer as segment:offset, so it must lie in the map.
    if (!mem_inmap(buf))
        return DE_GENERAL;
    uint8_t packet[10];
    makepacket(packet, sec, buf);
    uint8_t al = 0;
    int rc;
    if (intno == 0x25)
        rc = dos_absreadbig(drive, packet, &al);
    else if (intno == 0x26)
        rc = dos_abswritebig(drive, packet, &al);
    else
        return DE_UNKNOWNCMD;
    return rc == 0 ? -1 : al;
}

int absreadext(int intno, int drive, uint32_t sec, void *buf)
{
    if (intno != 0x25 && intno != 0x26)
        return DE_UNKNOWNCMD;
    if (!mem_inmap(buf))
        return DE_GENERAL;
    uint8_t packet[10];
    makepacket(packet, sec, buf);
    uint16_t flags = 0;
    if (intno == 0x26) {
        const drivemodel &m = diskinfo;
        bool fat = m.drive == drive + 1 && sec >= m.ressecs && sec <= m.dirend;
        flags = ABSX_WRITE | (fat ? ABSX_FAT : ABSX_OTHER);
    }
    int rc = dos_absdiskext(drive + 1, packet, flags);
    if (rc == 0)
        return -1;
    return rc >= DOSERR_DEVICE && rc < DOSERR_DEVICE + 16 ? rc - DOSERR_DEVICE : DE_GENERAL;
}

int readrun(uint32_t sec, uint16_t count, uint8_t *buf)
{
    if (diskinfo.extio && count > 1 && mem_inmap(buf)) {
        uint8_t packet[10];
        makepacket(packet, sec, buf, count);
        if (dos_absdiskext(diskinfo.drive, packet, 0) == 0) {
            ioerror = 0;
            return 0;
        }
        // A run that fails is read again a sector at a time: the error is then the first
        // bad sector's, as it would be without runs.
    }
    for (uint16_t i = 0; i < count; i++)
        if (int r = diskio(READ_SECTOR, (int32_t)(sec + i), buf + (uint32_t)i * diskinfo.secsize))
            return r;
    return 0;
}

int diskrefuse(int code)
{
    // diskerror sets ioerror, so the earlier value is kept here and put back.
    int was = ioerror;
    int r = diskerror(code);
    ioerror = was;
    return r;
}

static int transfer(int intno, int32_t arg, void *buf)
{
    uint32_t s = arg < 0 ? sector : (uint32_t)arg;
    int drv = diskinfo.drive - 1;
    int r = diskinfo.extio ? absreadext(intno, drv, s, buf)
            : diskinfo.bigdisk ? absreadbig(intno, drv, s, buf) : absread(intno, drv, s, buf);
    if (r != -1)
        return diskerror(r);
    ioerror = 0;
    return 0;
}

// Common tail of the moves: physical place, then the sector itself.
static int arrive(void *buf)
{
    physpos(sector);
    return diskio(READ_SECTOR, -1, buf);
}

int diskio(int request, int32_t arg, void *buf)
{
    switch (request) {
    case SAVE_POSITION:
        savedsector = sector;
        return 0;
    case RESTORE_POSITION:
        // The physical place goes back with the sector (nothing is read).
        redisplay = 1;
        sector = savedsector;
        physpos(sector);
        return 0;
    case SET_SECTOR:
        // Tested before anything is stored, so a refused sector leaves position, prevsector and
        // redisplay alone.
        if (arg < 0 || (uint32_t)arg >= diskinfo.nsectors)
            return diskrefuse(DE_BOUNDS);
        prevsector = sector;
        sector = (uint32_t)arg;
        redisplay = 1;
        return arrive(buf);
    case MOVE_SECTOR: {
        prevsector = sector;
        // Moves wrap around the drive. With 720 sectors, -1 from sector 0 gives 0xFFFFFFFF, and
        // adding 720 wraps to 719; +1 from 719 gives 720, less 720 is 0. The correction is made
        // once, so a step must not exceed nsectors.
        uint32_t t = sector + (uint32_t)arg;
        if (t >= diskinfo.nsectors)
            t = arg < 0 ? t + diskinfo.nsectors : t - diskinfo.nsectors;
        sector = t;
        redisplay = 1;
        return arrive(buf);
    }
    case READ_SECTOR: {
        int r = transfer(0x25, arg, buf);
        // The unedited copy follows the shown sector only, not other buffers read.
        if (r == 0 && undobuf && buf == secbuf && buf)
            memcpy(undobuf, secbuf, diskinfo.secsize);
        return r;
    }
    case WRITE_SECTOR:
        return transfer(0x26, arg, buf);
    case LOG_DRIVE:
        return logdrive((int)arg);
    default:
        return diskrefuse(DE_UNKNOWNCMD);
    }
}
