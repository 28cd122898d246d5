// The drive statistics (Backspace) and the decoded boot record (Shift-F5).
#include "display/display.h"
#include "display/glyphs.h"
#include "console/console.h"
#include "diskio/diskinfo.h"
#include "diskio/ondisk.h"
#include "main/state.h"
#include "platform/dos.h"
#include "platform/version.h"

void showstats(const char *curdir, uint16_t bufsize)
{
    const drivemodel &d = diskinfo;
    int major = 0, minor = 0;
    dos_version(&major, &minor);
    const char *dir = curdir && curdir[0] && curdir[1] ? curdir + 2 : "";
    cprint("\n");
    cprint("\n Serial No:%s", vx_version);
    cprint("\t  Drive Size: %lu", (unsigned long)d.disksize);
    cprint("\t  Root Sector: %u", (unsigned)d.rootsec);
    cprint("\n Buffer Size: %u", (unsigned)bufsize);
    cprint("\t  Sectors: 0-%lu", (unsigned long)(d.nsectors - 1));
    cprint("\t  Data Sector: %u", (unsigned)d.dirend);
    cprint("\n DOS Version: %d.%d", major, minor);
    cprint("\t  Sector Size: %u", (unsigned)d.secsize);
    cprint("\t  Reserved Sectors: %u", (unsigned)d.ressecs);
    cprint("\n Number of Drives: %u", (unsigned)ndrives);
    cprint("\t  Clusters: 2-%u", (unsigned)d.maxclust);
    cprint("\t  Hidden Sectors: %lu", (unsigned long)d.hidden);
    cprint("\n Current Drive: %c:", 'A' + d.drive - 1);
    cprint("\t  Cluster Size: %u", (unsigned)d.clustbytes);
    cprint("\t  Tracks: 0-%u", (unsigned)d.maxtrack);
    cprint("\n Media: ");
    disktext(d.oemname, sizeof d.oemname);
    cprint("\t  Sectors/Cluster: %u", (unsigned)d.clustsecs);
    cprint("\t  Heads: 0-%u", (unsigned)(uint16_t)(d.nheads - 1));
    cprint("\n Volume: ");
    // cut or filled to 11 columns
    for (unsigned n = disktext(d.volume[0] ? d.volume : "?", 11); n < 11; n++) cputc(' ');
    cprint("\t  Number FATs: %u", (unsigned)d.nfats);
    cprint("\t  Sectors: 1-%u", (unsigned)d.tracksecs);
    cprint("\n Serial ID:");
    cprint("\t\t  Sectors/FAT: %u", (unsigned)d.fatsecs);
    cprint("\t  Sector Size: %u", (unsigned)d.secsize);
    cprint("\n Current Dir: ");
    disktext(dir, 0xFFFF);
    if (d.fatbits == 32) {
        // FAT32's own fields, in a block of their own so the table above stays as it is
        // on every drive ("Sectors/FAT" there is the 32-bit count, "Data Sector" the last
        // sector before cluster 2, "Root Sector" the root chain's first).
        cprint("\n File System: FAT32");
        cprint("\t  Root Cluster: %lu", (unsigned long)d.rootclust);
        cprint("\t  FSInfo Sector: %u", (unsigned)d.fsinfosec);
        cprint("\n Backup Boot: %u", (unsigned)d.backupsec);
    }
    char container[24];
    if (dos_container(d.drive - 1, container, sizeof container)) cprint("\n Container: %s", container);
}

namespace {

struct bootfield {
    // Must hold exactly one conversion, and that for an unsigned int.
    const char *format;         // label padded to 37 columns, then the value's format
    uint8_t offset;             // in the boot record
    uint8_t width;              // 1 byte or 2 bytes
};

const bootfield bootfields[] = {
    // format                                           offset width
    {"\nbytes per sector:                    %04X\n",      BPB_SECSIZE, 2},
    {"sectors per allocation unit:         %02X\n",        BPB_SPC, 1},
    {"reserved sectors:                    %04X\n",        BPB_RESERVED, 2},
    {"number of FATs:                      %02X\n",        BPB_NFATS, 1},
    {"number of root dir entries:          %04X\n",        BPB_ROOTENTS, 2},
    {"number of sectors in logical image:  %04X\n",        BPB_TOTAL16, 2},
    {"media descriptor:                    %02X\n",        BPB_MEDIA, 1},
    {"number of FAT sectors:               %04X\n",        BPB_FATSECS, 2},
    {"sectors per track:                   %04X\n",        BPB_SPT, 2},
    {"number of heads:                     %04X\n",        BPB_HEADS, 2},
    {"number of hidden sectors:            %04X\n",        BPB_HIDDEN, 2},
    {"high order number of hidden sectors: %04X\n",        BPB_HIDDEN + 2, 2},
};
static_assert(sizeof bootfields / sizeof bootfields[0] == 12, "boot record fields");

// FAT32's fields after the classic ones (offsets 36..51), in the same columns; a width of
// 4 is a double word.
const bootfield boot32fields[] = {
    // format                                           offset         width
    {"sectors per FAT (32-bit):            %08lX\n",     BPB_FATSECS32, 4},
    {"active FAT and mirroring flags:      %04lX\n",     BPB_EXTFLAGS, 2},
    {"file system version:                 %04lX\n",     BPB_FSVER, 2},
    {"root directory cluster:              %08lX\n",     BPB_ROOTCLUST, 4},
    {"FSInfo sector:                       %04lX\n",     BPB_FSINFO, 2},
    {"backup boot sector:                  %04lX\n",     BPB_BACKUP, 2},
};

// A record of FAT32's form (no 16-bit FAT size, no root entries, a 32-bit one) on a FAT32
// drive.
bool fat32boot(const uint8_t *b)
{
    return diskinfo.fatbits == 32 && le16(b + BPB_FATSECS) == 0 && le16(b + BPB_ROOTENTS) == 0 &&
           le32(b + BPB_FATSECS32) != 0;
}

}  // namespace

void showboot(const uint8_t *buf)
{
    cprint("\n");
    switch (buf[0]) {
    case 0xEB:
        cprint("JMP SHORT ");
        putnumz(buf[1], 4, 16);
        break;
    case 0xE9:
        cprint("JMP ");
        putnumz(buf[1], 4, 16);
        cprint(":");
        putnumz(buf[2], 4, 16);
        break;
    case 0xEA:
    case 0xFF:
        cprint("JMP other ");
        break;
    default:
        cprint("unknown");
        break;
    }
    cprint("\n");
    cprint("OEM name:\t\t\t");
    for (int i = 0; i < 8; i++) cprint("%02X", buf[BS_OEMNAME + i]);
    for (const bootfield &f : bootfields)
        cprint(f.format, f.width == 1 ? (unsigned)buf[f.offset] : (unsigned)le16(buf + f.offset));
    cprint("number of logical sectors:           %08lX\n", (unsigned long)le32(buf + BPB_TOTAL32));
    if (!fat32boot(buf)) return;
    for (const bootfield &f : boot32fields)
        cprint(f.format, (unsigned long)(f.width == 4 ? le32(buf + f.offset) : le16(buf + f.offset)));
}
