// The way out: start drive and directory current again, save, release, exit 0.
#include "main/startup.h"
#include "main/state.h"
#include "config/savestate.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/prompts.h"
#include "diag/alloc.h"
#include "diskio/buffers.h"
#include "diskio/errors.h"
#include "fileio/filebuf.h"
#include "index/fileindex.h"
#include "platform/dos.h"

// Leaves the program in a fixed order: confirm, restore the starting drive and directory, save the
// state, free the buffers, exit. Refusing the first question returns before anything has changed.
// K_ALTX skips both questions and also the save, even with saveonexit set.
void shutdown(int key)
{
    int display = settings[ST_DISPLAY].value, verify = settings[ST_VERIFY].value;
    int now = key == K_ALTX;
    if (display || verify) cprint(" exit VORBIX");
    if (!now && verify && !yesno("", 0)) return;
    dos_setdrive(startdrive - 1);
    if (startdir[0]) dos_chdir(startdir);
    if (saveonexit && !now) {
        if (verify && !yesno(" save", 1)) return;
        if (display) cprint(" saving...");
        // Saving comes before the releases below, while the index and buffers still exist.
        savestate(savepath);
    }
    if (indexbuilt) freeindex();
    if (storebuf) freep(storebuf);
    if (undobuf) freep(undobuf);
    if (secbuf) freep(secbuf);
    if (filebuf) freep(filebuf);
    storebuf = undobuf = secbuf = filebuf = nullptr;
    dos_exit(EXIT_OK);
}
