// The sign-on: banner, subtitle and the notice with the drives and what backs each.
#include "main/startup.h"
#include "main/state.h"
#include "console/console.h"
#include "platform/dos.h"
#include <cstring>

// Prints the sign-on screen from two fixed texts with a drive list between them. The list is built
// from drivetable, which must be filled before signon runs. A drive whose description marks it as
// the demo disk adds a note that writes to it are not kept.
static const char *const notice[] = {
    "",
    " VORBIX shows a FAT12 or FAT16 drive one sector at a time: as a dump, as text,",
    " as directory entries or as a boot record, and lets you move, find, collect",
    " and edit sectors. Press '/' or '?' at the prompt for the commands.",
    "",
    nullptr,
};

static const char *const warranty[] = {
    "",
    " This version of VORBIX writes to the disk when you enable writing. It comes",
    " with no warranty of any kind: keep a copy of anything you edit.",
    nullptr,
};

void signonhead()
{
    center("VORBIX");
    center("sector editor for FAT12 and FAT16 drives");
}

void signon()
{
    signonhead();
    printlist(notice);
    cprint(" Drives:\n");
    int demo = 0;
    // The table counts from 1 and dos_drivename from 0: entry 3 is asked for as 2 and printed as
    // C.
    for (int d = 1; d < NDRIVETAB; d++) {
        if (!drivetable[d]) continue;
        char what[80];
        if (dos_drivename(d - 1, what, sizeof what) != 0) continue;
        what[sizeof what - 1] = 0;
        cprint("   %c:  %s\n", 'A' + d - 1, what);
        // Only the first nine characters are compared, so further text may follow them.
        if (strncmp(what, "demo disk", 9) == 0) demo = 1;
    }
    if (demo) {
        cprint("\n The embedded demo disk is in use: no image was given, and what you write to\n");
        cprint(" it stays in memory and is gone when VORBIX ends.\n");
    }
    printlist(warranty);
}
