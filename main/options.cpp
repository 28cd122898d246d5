// The drive letters DOS knows, the environment and file paths, the command line.
#include "main/options.h"
#include "main/state.h"
#include "config/settings.h"
#include "console/console.h"
#include "diskio/errors.h"
#include "platform/dos.h"
#include "platform/version.h"
#include <cstdlib>
#include <cstring>

int finddrives(uint8_t *table, unsigned *count)
{
    int kept = dos_getdrive();
    *count = 0;
    table[0] = 0;
    for (int d = 1; d < NDRIVETAB; d++) {
        dos_setdrive(d - 1);
        table[d] = dos_getdrive() == d - 1;
        if (table[d]) (*count)++;
    }
    dos_setdrive(kept);
    return kept + 1;
}

// Bounded copy: at most size - 1 characters and the NUL.
static void copycut(char *dst, const char *src, size_t size)
{
    size_t n = strlen(src);
    if (n > size - 1) n = size - 1;
    memcpy(dst, src, n);
    dst[n] = 0;
}

// dir + (backslash unless dir is empty or ends in one) + name into a PATHLEN buffer;
// 0 when the whole path does not fit (it is then refused, not cut).
static int joinpath(char *dst, const char *dir, const char *name)
{
    size_t d = strlen(dir), n = strlen(name);
    int sep = d > 0 && dir[d - 1] != '\\';
    if (d + sep + n > PATHLEN - 1) return 0;
    memcpy(dst, dir, d);
    if (sep) dst[d] = '\\';
    memcpy(dst + d + sep, name, n + 1);
    return 1;
}

// The program's path with its last three characters replaced; 0 when it does not fit.
static int besideprog(char *dst, const char *prog, const char *ext)
{
    size_t n = strlen(prog);
    if (n < 3 || n > PATHLEN - 1) return 0;
    memcpy(dst, prog, n - 3);
    memcpy(dst + n - 3, ext, 4);
    return 1;
}

static int exists(const char *path)
{
    uint16_t attr;
    return dos_getattr(path, &attr) == 0;
}

void setpaths(const char *progpath)
{
    const char *v = dos_getenv("COMSPEC");
    copycut(comspec, v ? v : "", sizeof comspec);

    // "PROMPT=" + old prompt + "(VX)": an old prompt too long is cut so the tag fits.
    static const char head[] = "PROMPT=", tag[] = "(VX)";
    v = dos_getenv("PROMPT");
    size_t room = PROMPTLEN - 1 - (sizeof head - 1) - (sizeof tag - 1);
    size_t n = v ? strlen(v) : 0;
    if (n > room) n = room;
    memcpy(promptenv, head, sizeof head - 1);
    if (n) memcpy(promptenv + sizeof head - 1, v, n);
    memcpy(promptenv + sizeof head - 1 + n, tag, sizeof tag);
    dos_putenv(promptenv);

    inipath[0] = savepath[0] = 0;
    v = dos_getenv("INIT");
    if (v && joinpath(inipath, v, "VORBIX.INI") && joinpath(savepath, v, "VORBIX.SAV")
        && exists(inipath))
        return;
    // The current directory of this search is the user's, where the program was started;
    // a drive's current directory is on the medium under examination, whose files must
    // not grant writing or change the settings (INIT can still point there).
    const char *wd = dos_workdir();
    if (wd && *wd && joinpath(inipath, wd, "VORBIX.INI") && joinpath(savepath, wd, "VORBIX.SAV")
        && exists(inipath))
        return;
    if (!progpath || !besideprog(inipath, progpath, "INI")
        || !besideprog(savepath, progpath, "SAV"))
        inipath[0] = savepath[0] = 0;
}

static const char *const usagelines[] = {
    "\nVORBIX [-|+hfrst] [/x{file}] [/r{file}] [/f{text}] [/s{B|F|n|file}] [/5] [d:]\n",
    "options: - off  + on",
    "\t  h home",
    "\t  f files",
    "\t  r restore",
    "\t  s save",
    "\t  t translate\n",
    "\t  /x{file} initialization file override",
    "\t  /r{file} save file override",
    "\t  /f{text} find text",
    "\t  /s{B|F|n|file} set to BOOT, FAT, sector n, or file",
    "\t  /5 screen is 50 lines",
    "\t  d: drive",
    nullptr,
};
static_assert(sizeof usagelines / sizeof usagelines[0] == 14);

void usage()
{
    center("VORBIX  -  the sector editor");
    center(vx_version);
    center("free to use and to share; it writes to disks, so keep copies");
    printlist(usagelines);
    dos_exit(EXIT_OK);
}

static void minus(char c)
{
    switch (c) {
    case 't': settings[ST_TRANSLATE].value = 0; break;
    case 's': saveonexit = 0; break;
    case 'r': restoreatstart = 0; break;
    case 'h': settings[ST_HOME].value = 0; break;
    case 'f': settings[ST_FILES].value = 0; break;
    case 'D': settings[ST_DEBUG].value = 0; break;
    case '?': usage();
    default: break;
    }
}

static void plus(char c)
{
    switch (c) {
    case 'h': settings[ST_HOME].value = 1; break;
    case 's': saveonexit = 1; break;
    case 't': settings[ST_TRANSLATE].value = 1; break;
    case 'r': restoreatstart = 1; break;
    case 'D': settings[ST_DEBUG].value = 1; break;
    case 'f':
        settings[ST_FILES].value = 1;
        if (startfind == 1) startfind = 2;
        break;
    default: break;
    }
}

// /s: B boot sector, F first FAT sector, a number, or a file name.
static void startat(const char *v)
{
    char c = v[0];
    if (c == 'B') homesector = 0;
    else if (c == 'F') homesector = 1;
    else if (c >= '0' && c <= '9') homesector = (int16_t)strtol(v, nullptr, 10);
    else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) copycut(startfile, v, sizeof startfile);
}

void getoptions(int argc, char **argv, uint8_t *table, int *drive)
{
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        char kind = a[0];
        if (kind >= 'A' && kind <= 'Z') kind += 'a' - 'A';
        if (kind == '-') {
            minus(a[1]);
        } else if (kind == '+') {
            plus(a[1]);
        } else if (kind == '/') {
            char c = a[1];
            if (c == '5') lines50 = 1;
            else if (c == '?' || c == 'h') usage();
            else if (c == '@') settings[ST_SIGNON].value = 0;
            else if (c == 'm') smallbuf = 1;
            else if (c == 'f' || c == 'r' || c == 'x' || c == 's') {
                const char *v = a + 2;
                if (!*v) {
                    if (i + 1 >= argc) continue;
                    if (!argv[i + 1][0]) {
                        if (c == 's') i++;      // only /s consumes an empty value
                        continue;
                    }
                    v = argv[++i];
                }
                if (c == 'f') {
                    copycut(findtext, v, sizeof findtext);
                    startfind = 1;
                } else if (c == 'r') {
                    copycut(savepath, v, sizeof savepath);
                } else if (c == 'x') {
                    copycut(inipath, v, sizeof inipath);
                } else {
                    startat(v);
                }
            }
        } else if (kind >= 'a' && kind <= 'z') {
            int d = kind - 'a' + 1;
            if (table[d]) {
                *drive = d;
                restoreatstart = 0;
            }
        }
    }
}
