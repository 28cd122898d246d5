// The listing commands: F1 the DOS directory, F2 and F3 the files the index knows,
// F4 the DOS current directory.
#include "listing/listing.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/prompts.h"
#include "display/glyphs.h"
#include "diskio/diskio.h"
#include "index/fileindex.h"
#include "main/state.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include <cstring>

namespace {

enum { CDLEN = 63 };

}  // namespace

void dircmd(int)
{
    // Without an index "files" says nothing of the directory: DOS lists it.
    if (setval("files") && indexbuilt && nfiles <= 1) {
        cprint(" no files");
        return;
    }
    cprint(" Current Directory: %s\n", curdir);
    listdir();
}

void listfilescmd(int)
{
    if (!setval("files") || !indexbuilt)
        return;
    if (nfiles <= 1) {
        cprint(" no files");
        return;
    }
    for (uint32_t n = 1; n < nfiles; n++) {
        cprint("\n");
        disktext(filepath(n), 0xFFFF);     // names from the disk, shown as glyphs
        if (listpoll())
            return;
    }
}

void countfilescmd(int)
{
    if (setval("files") && indexbuilt)
        cprint(" %u Files, %u Directories", (unsigned)(nfiles - 1), (unsigned)ndirs);
}

void chdircmd(int)
{
    cprint(setval("display") ? "directory " : "cd ");
    char path[CDLEN + 1];
    if (getinput(path, CDLEN, IN_TEXT) >= 1 && dos_chdir(path) != 0)
        cprint(" not found");
    readcurdir();
}
