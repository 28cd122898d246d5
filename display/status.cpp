// The status line: where the current sector lies on the disk, and who owns it.
#include "display/display.h"
#include "display/glyphs.h"
#include "config/settings.h"
#include "console/console.h"
#include "diskio/diskinfo.h"
#include "diskio/position.h"
#include "index/fileindex.h"

void statusline()
{
    const drivemodel &d = diskinfo;
    uint16_t clust = 0;
    cprint("\nSector %lu", (unsigned long)sector);
    if (sector > d.dirend) {
        clust = sectclust(sector);
        unsigned place = clustoffset(sector) + 1u;
        if (setval("radix") == 10) cprint(", Cluster %u:%u", (unsigned)clust, place);
        else cprint(", Cluster %x:%x", (unsigned)clust, place);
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
    uint16_t owner = clustowner((uint16_t)clust);
    if (!owner) return;
    cputc(' ');
    // Plain text: a '%' in a name is shown as it is, and a long path is not cut.
    disktext(filepath((int16_t)owner), 0xFFFF);
    if (filetab[owner].isdir) cprint(" <DIR>");
}
