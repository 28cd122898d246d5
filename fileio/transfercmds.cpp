// The transfer commands: p and Ctrl-P put the file buffer, i and Tab insert a file, I
// inserts the file that owns the current cluster, P puts a run of sectors.
#include "fileio/transfer.h"
#include "fileio/filebuf.h"
#include "fileio/words.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/prompts.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "diskio/buffers.h"
#include "diskio/position.h"
#include "index/fileindex.h"
#include "platform/dos.h"
#include "platform/rtl.h"
#include <cstring>

namespace {

enum { XNAMELEN = 65,           // a typed name: 64 characters and the NUL
       PATHTEXTLEN = 160 };     // a path from the file index

// A file name typed after the command; 0 when nothing was typed (Esc included).
int askname(char *name)
{
    int r = getinput(name, XNAMELEN - 1, IN_TEXT);
    if (r < 1) {
        name[0] = 0;
        return 0;
    }
    name[r] = 0;
    return 1;
}

int exists(const char *path)
{
    uint16_t attr = 0;
    return dos_getattr(path, &attr) == 0;
}

// "exists, overwrite" asked where the cursor stands; on yes the question is blanked again.
int overwriteok(int verify)
{
    savecursor(1);
    if (!verify) cputc(' ');
    if (!yesno("exists, overwrite", YN_BEHIND))
        return 0;
    savecursor(0);
    eraseline();
    return 1;
}

// A file written onto the drive being examined takes its free clusters, which may be
// the very ones a deleted file's data still lies in: the user says so first (no unless
// y). A name with that drive's letter, or one without a letter (nor a host path) while
// it is the default drive, is on it.
int ontoexamined(const char *name)
{
    int d;
    if (name[0] && name[1] == ':') d = (name[0] & 0x5F) - 'A' + 1;
    else if (name[0] == '/' || (name[0] == '~' && name[1] == '/') || name[0] == '[') return 1;
    else d = dos_getdrive() + 1;
    if (d != diskinfo.drive) return 1;
    savecursor(1);
    if (!yesno(" onto the drive being examined", YN_BEHIND)) return 0;
    savecursor(0);
    eraseline();
    return 1;
}

// A word of progress ("putting"); the cursor goes back before it, so what follows (an
// error, "buffer full ") writes over it.
void progress(const char *what)
{
    savecursor(1);
    if (!settings[ST_VERIFY].value) cputc(' ');
    cprint("%s", what);
    savecursor(0);
}

}  // namespace

void putcmd(int key)
{
    if (filebuflen == 0)
        return;
    int display = settings[ST_DISPLAY].value, verify = settings[ST_VERIFY].value;
    int options = key == 'p';     // Ctrl-P: none
    char name[XNAMELEN];
    words(" file: ");
    if (!askname(name))
        return;
    if (verify) {
        cprint(" put file ");
        if (display) cprint(options ? "w/options" : "w/o options");
        if (!yesno("", YN_BEHIND))
            return;
    }
    if (!ontoexamined(name))
        return;
    if (exists(name)) {
        if (!overwriteok(verify))
            return;
        // A file that stays (read-only, a directory) is an error to report, not a quiet
        // end of the command after the user said yes.
        rt_errno = 0;
        if (dos_delete(name) != 0) {
            if (lasterr.code == -1) fileio("putfile");
            return;
        }
    }
    if (lasterr.code != -1)
        return;
    if (display) progress("putting");
    putfile(name, options, settings[ST_MASK].value, settings[ST_STRIP].value,
            settings[ST_CONVERT].value);
}

// What i, Tab and I share once the file is named and agreed to.
static void insertnamed(const char *name, int options)
{
    if (settings[ST_DISPLAY].value) progress("inserting");
    int r = getfile(name, options, settings[ST_MASK].value, settings[ST_STRIP].value,
                    settings[ST_CONVERT].value);
    if (r == -2) {
        if (!settings[ST_VERIFY].value) cputc(' ');
        cprint("buffer full ");
    }
}

void insertcmd(int key)
{
    if (filebuflen >= filebufmax)
        return;
    int options = key == 'i';     // Tab: none
    char name[XNAMELEN];
    words(" file: ");
    if (!askname(name))
        return;
    if (settings[ST_VERIFY].value) {
        cprint(" insert file ");
        words(options ? "w/options" : "w/o options");
        if (!yesno("", YN_BEHIND))
            return;
    }
    insertnamed(name, options);
}

void insertcurrent(int)
{
    if (!settings[ST_FILES].value || !indexbuilt)
        return;
    uint32_t e = clustowner(sectclust(sector));
    if (e == 0)
        return;
    if (filetab[e].isdir) {
        cprint(" can not insert directories");
        return;
    }
    char name[PATHTEXTLEN];
    rt_snprintf(name, sizeof name, "%s", filepath(e));
    if (settings[ST_DISPLAY].value)
        cprint(" insert file %s", name);
    if (settings[ST_VERIFY].value && !yesno("", 0))
        return;
    insertnamed(name, 1);
}

void putsectscmd(int)
{
    int display = settings[ST_DISPLAY].value, verify = settings[ST_VERIFY].value;
    words(" put");
    static const pairfield fields[2] = {{" from ", 6}, {" number ", 3}};
    uint32_t first = sector;
    uint16_t count = 0;
    if (!getpair(fields, &first, &count, PAIR32))
        return;
    if ((uint64_t)first + count > diskinfo.nsectors)
        return;
    cprint(display ? " file: " : ":");
    char name[XNAMELEN];
    if (!askname(name))
        return;
    if (verify && !yesno(" put file", YN_BEHIND))
        return;
    if (!ontoexamined(name))
        return;
    if (exists(name) && !overwriteok(verify))
        return;
    if (lasterr.code != -1)
        return;
    if (display) cprint(verify ? "   \b\b\b" : " ");
    putsects(name, first, count);
    diskio(READ_SECTOR, -1, secbuf);
}
