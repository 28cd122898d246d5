// DOS console input (08h, 0Bh, 0Ch) on the BIOS keyboard, and the program's end (4Ch).
#include "platform/dos.h"
#include "platform/exitcodes.h"
#include "platform/bios/bioshost.h"
#include "platform/bios/keyboard.h"
#include "platform/dos/files_internal.h"

#include <cstdlib>

int dos_getch() {
    int c = kbd_getch();
    if (c < 0) dos_exit(EXIT_BREAK);      // DOS's break handler ends the program
    return c;
}

int dos_kbhitlook() { return kbd_hit(); }

void dos_flushkeys() { kbd_flush(); }

void dos_exit(int code) {
    // The program's files are closed as DOS closes them at its end: what was written
    // into an image reaches its FAT and its directory entry.
    vxf::handles_reset();
    bios_stop();
    std::exit(code);
}
