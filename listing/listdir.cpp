// The DOS view of a directory: names in 13 columns, three entries a line, the sizes,
// then the space the files take and the space left on the drive.
#include "listing/listing.h"
#include "console/console.h"
#include "console/prompts.h"
#include "diskio/diskinfo.h"
#include "diskio/ondisk.h"
#include "display/glyphs.h"
#include "platform/dos.h"

namespace {

enum { PERLINE = 3, PERPAGE = 60 };

}  // namespace

void printname(const char *name)
{
    cputc(' ');
    const char *dot = name;
    while (*dot && *dot != '.')
        dot++;
    int n = 0;
    // the bytes of a name come from the disk: never a control the console acts on
    for (const char *p = name; p < dot; p++, n++)
        diskchar((unsigned char)*p);
    for (; n < 8; n++)
        cputc(' ');
    const char *ext = *dot ? dot + 1 : dot;
    cputc(*ext ? '.' : ' ');
    n = 0;
    for (; *ext && n < 3; ext++, n++)
        diskchar((unsigned char)*ext);
    for (; n < 3; n++)
        cputc(' ');
}

void listdir()
{
    cprint("\n");
    unsigned count = 0;
    long space = 0;
    uint8_t dta[DTA_LEN + 1] = {0};
    uint8_t *olddta = dos_getdta();
    dos_setdta(dta);
    for (int rc = dos_findfirst("*.*", ATTR_ALL); rc == 0; rc = dos_findnext()) {
        uint8_t attr = dta[DTA_ATTR];
        // DOS hides the pieces of long names; should a search ever hand one over, it
        // is neither a file nor a label.
        if ((attr & ATTR_ALL) == ATTR_LONGNAME)
            continue;
        char name[13];
        for (int i = 0; i < 12; i++)
            name[i] = (char)dta[DTA_NAME + i];
        name[12] = 0;
        printname(name);
        cprint("  ");
        if (attr & ATTR_DIR) {
            cprint("  <DIR>");
        } else if (attr & ATTR_VOLUME) {
            cprint("  <VOL>");
        } else {
            uint32_t size = le32(dta + DTA_SIZE);
            cprint("%7lu", (unsigned long)size);
            space += (long)size;
        }
        count++;
        cprint(count % PERLINE == 0 ? "\n" : "   ");
        if (count % PERPAGE == 0)
            more();
    }
    dos_setdta(olddta);
    if (count == 0)
        cprint("no files");
    cprint("\n");
    uint32_t free;
    if (diskinfo.fatbits == 32) {
        // FAT32's free space passes 4 GB: counted whole, from the 32-bit counts of 7303h
        // (36h clips them) when logging left none.
        uint64_t clusters = diskinfo.freeclust;
        if (!clusters) {
            char root[4] = {(char)('A' + diskinfo.drive - 1), ':', '\\', 0};
            dosfreeext x{};
            clusters = dos_freespace_ext(root, &x) == 0 ? x.avail : 0;
        }
        cprint(" file space %ld, disk space %ld\n", space, (long)(clusters * diskinfo.clustbytes));
        return;
    }
    if (diskinfo.freeclust) {
        free = (uint32_t)diskinfo.freeclust * diskinfo.clustsecs * diskinfo.secsize;
    } else {
        uint16_t avail = 0, bps = 0, total = 0;
        uint16_t spc = dos_freespace(diskinfo.drive, &avail, &bps, &total);
        free = spc == 0xFFFF ? 0 : (uint32_t)avail * spc * bps;
    }
    cprint(" file space %ld, disk space %ld\n", space, (long)free);
}
