// The status line: where the current sector lies on the disk, and who owns it.
#include "display/display.h"
#include "display/glyphs.h"
#include "config/settings.h"
#include "console/console.h"
#include "diskio/diskinfo.h"
#include "diskio/position.h"
#include "index/fileindex.h"
#include "index/rootchain.h"

// FAT32's system area, in 32 bits: the reserved sectors and the FATs (the root is a
// chain of the data area, marked there).
static void fat32area(const drivemodel &d)
{
    uint32_t s = sector;
    if (s < d.ressecs) {
        cprint("  BOOT");
        if (d.ressecs > 1) cprint(" %lu:%u", (unsigned long)s + 1, (unsigned)d.ressecs);
        return;
    }
    uint32_t i = s - d.ressecs;
    int copy = d.fatsecs && i >= d.fatsecs ? 2 : 1;
    if (copy == 2) i -= d.fatsecs;
    cprint("  FAT %d %lu:%lu 32-BIT", copy, (unsigned long)i + 1, (unsigned long)d.fatsecs);
}

// A sector of FAT32's root chain: its place among the root's sectors, as FAT16's root
// sectors show theirs.
static void fat32root(uint32_t clust)
{
    uint32_t at = 0, count = 0;
    if (!rootplace(clust, &at, &count)) return;
    uint32_t cs = diskinfo.clustsecs;
    cprint("  ROOT %lu:%lu", (unsigned long)(at * cs + clustoffset(sector) + 1),
           (unsigned long)(count * cs));
}

void statusline()
{
    const drivemodel &d = diskinfo;
    uint32_t clust = 0;
    cprint("\nSector %lu", (unsigned long)sector);
    if (sector > d.dirend) {
        clust = sectclust(sector);
        unsigned place = clustoffset(sector) + 1u;
        if (setval("radix") == 10) cprint(", Cluster %u:%u", (unsigned)clust, place);
        else cprint(", Cluster %x:%x", (unsigned)clust, place);
        if (d.fatbits == 32) fat32root(clust);
    } else if (d.fatbits == 32) {
        fat32area(d);
    } else {
        // The system area: sector fits in 16 bits here.
        int s = (int)sector;
        if (s < d.ressecs) {
            cprint("  BOOT");
            if (d.ressecs > 1) cprint(" %d:%d", s + 1, (int)d.ressecs);
        } else if (s < d.ressecs + (int)d.fatsecs) {
            cprint("  FAT 1 %d:%d %d-BIT", s - d.ressecs + 1, (int)d.fatsecs, d.fatbits);
        } else if (d.nfats > 1 && s < (int)d.rootsec) {
            cprint("  FAT 2 %d:%d %d-BIT", s - d.ressecs - d.fatsecs + 1, (int)d.fatsecs,
                   d.fatbits);
        } else {
            cprint("  ROOT %d:%d", s - d.rootsec + 1, (int)d.rootsecs);
        }
    }
    if (!setval("logical"))
        cprint(" (t%u,h%u,s%u)", (unsigned)track, (unsigned)head, (unsigned)tracksec);
    if (ioerror) cprint(" <BAD>");
    if (setval("files") && indexbuilt && nfiles > 1) showowner(clust);
}

void showowner(unsigned clust)
{
    if (sector <= diskinfo.dirend || clust < 2 || clust > diskinfo.maxclust) return;
    uint32_t owner = clustowner(clust);
    if (!owner) return;
    cputc(' ');
    // Plain text: a '%' in a name is shown as it is, and a long path is not cut.
    disktext(filepath(owner), 0xFFFF);
    if (filetab[owner].isdir) cprint(" <DIR>");
}
