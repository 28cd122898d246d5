// The host command line: host options (all beginning with --), images named by
// position, the working directory as a folder drive, the demo disk when there is no
// image. Every argument is checked before anything is opened for writing.
#include "platform/dos.h"
#include "platform/bios/hostmsg.h"
#include "platform/dos/drives.h"
#include "platform/dos/drives_table.h"
#include "platform/host/outputs.h"
#include "platform/host/reportargs.h"
#include "platform/machine.h"
#include "platform/media/journal.h"
#include "platform/version.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char helptext[] =
    "usage: vorbix [HOST OPTIONS] [IMAGE ...] [VORBIX OPTIONS]\n"
    "\n"
    "VORBIX runs on a small virtual PC. The host options set up its drives and its\n"
    "screen; everything else is passed to VORBIX (run `vorbix /?` for those options).\n"
    "\n"
    "  IMAGE                  a disk image file or block device: floppy sizes (160K to\n"
    "                         2.88M) go on the next free letter from A:, others from C:\n"
    "  --drive X:=PATH[,OPT]  mount an image or device on drive X; OPT is one of\n"
    "      ro                 write-protected medium\n"
    "      floppy | fixed     removable or not (default: by size)\n"
    "      part=N             partition N (1..4) of an MBR-partitioned disk\n"
    "      noioctl            the driver has no get-device-parameters IOCTL\n"
    "      notready           no medium in the drive\n"
    "      bad=A[-B][:CODE]   sectors A..B fail with critical error CODE (default 4)\n"
    "      noverify           do not read writes back from the medium to check them\n"
    "      wfault=shift|drop  writes land one sector off, or are lost (for tests)\n"
    "  --folder X:=DIR        mount a host directory as drive X\n"
    "  --no-folder            do not mount the working directory\n"
    "                         (by default it is a folder drive on the first free letter\n"
    "                         from C:)\n"
    "  --cd X:\\PATH           make PATH the current directory of drive X, as a cd\n"
    "                         before starting VORBIX would\n"
    "  --memory KB            conventional memory, 1..640 (default 640)\n"
    "  --keys TEXT            keys typed before the keyboard is read (key notation)\n"
    "  --keys-file FILE       the same, from a file\n"
    "  --screen-log FILE      record the screen to FILE (- for standard output)\n"
    "  --headless             never touch the terminal\n"
    "  --journal FILE         before each sector write, record the sector's old bytes\n"
    "                         in FILE (synced before the write goes out)\n"
    "  --undo FILE            put back every sector FILE recorded, newest first, after\n"
    "                         checking that each still holds what was written; then end\n"
    "  --help                 this text\n"
    "  --version              the version line\n"
    "\n"
    "With no image, VORBIX starts on its demo disk: a 1.44 MB floppy built in memory.\n";

struct req {                       // one drive to mount, in command-line order
    int kind;                      // DRV_IMAGE or DRV_FOLDER
    int letter;                    // 0 = A:, -1: the next free one
    int floppysize;                // a positional image of a floppy size
    std::string path, opts, arg;
};

int bad(const char *arg, const char *why) {
    host_message(arg, why);
    return EXIT_BADARGS;
}

// "X:=REST" -> letter and REST; false when the form is wrong.
bool letterform(const char *s, int *letter, std::string *rest) {
    char c = s[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) || s[1] != ':' || s[2] != '=')
        return false;
    *letter = (c & 0x5F) - 'A';
    *rest = s + 3;
    return true;
}

// A VORBIX command-line option form: "-x", "+x", "/x" (a "/" argument with no second
// "/", so absolute host paths are not taken for options) and "X:".
bool optionform(const char *a) {
    if (a[0] == '-' || a[0] == '+') return true;
    if (a[0] == '/') return std::strchr(a + 1, '/') == nullptr;
    char c = a[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && a[1] == ':';
}

// A VORBIX option with its value attached may hold a host path of its own (/x/tmp/A.INI);
// when no such image exists it is that option, not a missing image.
bool valueoption(const char *a) {
    return a[0] == '/' && a[1] && std::strchr("frxsFRXS", a[1]);
}

// The VORBIX options that take their value from the next argument when they have none.
bool takesnext(const char *a) {
    return a[0] == '/' && std::strchr("frxs", a[1]) && a[1] && a[2] == 0;
}

// One file under two names: the same inode, or the same block device through two nodes.
bool samefile(const struct stat &a, const struct stat &b) {
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
    return S_ISBLK(a.st_mode) && S_ISBLK(b.st_mode) && a.st_rdev == b.st_rdev;
}

bool isimage(const char *a, uint64_t *size) {
    struct stat st;
    if (stat(a, &st) != 0) return false;
    if (S_ISREG(st.st_mode)) {
        *size = (uint64_t)st.st_size;
        return true;
    }
    if (!S_ISBLK(st.st_mode)) return false;
    *size = 0;                     // a device's size: a read-only look
    int fd = open(a, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        off_t end = lseek(fd, 0, SEEK_END);
        if (end > 0) *size = (uint64_t)end;
        close(fd);
    }
    return true;
}

}  // namespace

int host_parseargs(int argc, char **argv, hostopts *o, char **rest, int *nrest) {
    *o = hostopts{};
    report_reset_args();
    *nrest = 0;
    rest[(*nrest)++] = argv[0];
    std::vector<req> reqs;
    std::vector<std::string> cds;          // --cd X:\PATH, done once everything is mounted
    bool used[26] = {}, cdset[26] = {};
    bool hostdone = false, value = false;
    for (int i = 1; i < argc; i++) {
        char *a = argv[i];
        if (!hostdone && !value && std::strncmp(a, "--", 2) == 0) {
            std::string name(a), val;
            size_t eq = name.find('=');
            bool hasval = eq != std::string::npos;
            if (hasval) {
                val = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
            auto need = [&](const char *what) -> bool {
                if (hasval) return true;
                if (i + 1 >= argc) return false;
                val = argv[++i];
                (void)what;
                return true;
            };
            if (name == "--") {
                hostdone = true;
            } else if (name == "--help" || name == "--version") {
                if (hasval) return bad(a, "takes no value");
                if (name == "--help") {
                    fputs(helptext, stdout);
                    fputs(report_help, stdout);
                }
                else printf("%s - %s\n", vx_version, VX_VERSION_TEXT);
                return -1;
            } else if (name == "--headless" || name == "--no-folder") {
                if (hasval) return bad(a, "takes no value");
                if (name == "--headless") o->headless = 1;
                else o->nofolder = 1;
            } else if (name == "--drive" || name == "--folder") {
                if (!need("X:=PATH")) return bad(a, "needs X:=PATH");
                req r{};
                r.kind = name == "--drive" ? DRV_IMAGE : DRV_FOLDER;
                r.arg = name + " " + val;
                if (!letterform(val.c_str(), &r.letter, &r.path) || r.path.empty())
                    return bad(r.arg.c_str(), "expected X:=PATH");
                if (used[r.letter]) return bad(r.arg.c_str(), "that drive letter is given twice");
                used[r.letter] = true;
                if (r.kind == DRV_IMAGE) {
                    size_t comma = r.path.find(',');
                    if (comma != std::string::npos) {
                        r.opts = r.path.substr(comma + 1);
                        r.path = r.path.substr(0, comma);
                        // "img," names an option as much as "img,ro,": an empty one
                        if (r.opts.empty()) return bad(r.arg.c_str(), "empty drive option");
                    }
                    if (r.path.empty()) return bad(r.arg.c_str(), "no image path");
                } else {
                    o->folderset = 1;
                }
                reqs.push_back(r);
            } else if (name == "--cd") {
                if (!need("X:\\PATH")) return bad(a, "needs X:\\PATH");
                std::string arg = name + " " + val;
                char c = val.empty() ? 0 : val[0];
                if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) || val.size() < 2 || val[1] != ':')
                    return bad(arg.c_str(), "expected X:\\PATH");
                int d = (c & 0x5F) - 'A';
                // the second would silently replace the first
                if (cdset[d]) return bad(arg.c_str(), "that drive letter is given twice");
                cdset[d] = true;
                cds.push_back(val);
            } else if (name == "--memory") {
                if (!need("KB")) return bad(a, "needs a size in KB");
                char *end = nullptr;
                errno = 0;
                long kb = std::strtol(val.c_str(), &end, 10);
                if (val.empty() || *end || errno || kb < 1 || kb > 640)
                    return bad((name + " " + val).c_str(), "the size must be 1..640 KB");
                o->memorykb = (uint32_t)kb;
            } else if (name == "--keys") {
                if (!need("TEXT")) return bad(a, "needs the keys");
                // a second one would drop the first one's keys without a word
                if (o->keys) return bad(a, "given twice");
                o->keys = hasval ? argv[i] + 7 : argv[i];
            } else if (name == "--keys-file" || name == "--screen-log") {
                if (!need("FILE")) return bad(a, "needs a file name");
                const char *f = hasval ? argv[i] + name.size() + 1 : argv[i];
                // "--screen-log --headless" is a missing name (an unset variable, say),
                // not a file to create; a name like that can still be given as ./--x
                if (!*f) return bad(a, "needs a file name");
                if (!hasval && std::strncmp(f, "--", 2) == 0)
                    return bad((name + " " + f).c_str(), "needs a file name, not an option");
                if (name == "--keys-file") {
                    if (o->keysfile) return bad((name + " " + f).c_str(), "given twice");
                    if (access(f, R_OK) != 0)
                        return bad((name + " " + f).c_str(), strerror(errno));
                    o->keysfile = f;
                    o->keysfilefirst = !o->keys;
                } else {
                    if (o->screenlog) return bad((name + " " + f).c_str(), "given twice");
                    o->screenlog = f;
                }
            // ---- the write journal: --journal FILE, --undo FILE ----------------------
            } else if (name == "--journal" || name == "--undo") {
                if (!need("FILE")) return bad(a, "needs a file name");
                const char *f = hasval ? argv[i] + name.size() + 1 : argv[i];
                if (!*f) return bad(a, "needs a file name");
                if (!hasval && std::strncmp(f, "--", 2) == 0)
                    return bad((name + " " + f).c_str(), "needs a file name, not an option");
                std::string arg = name + " " + f;
                if (name == "--undo") {
                    // It ends the program: anything else given with it would be ignored.
                    if (argc != (hasval ? 2 : 3)) return bad(arg.c_str(), "takes no other arguments");
                    struct stat st;
                    if (stat(f, &st) != 0) return bad(arg.c_str(), strerror(errno));
                    int rc = host_undo(f, stdout, stderr);
                    return rc ? rc : -1;
                }
                if (o->journal) return bad(arg.c_str(), "given twice");
                char jerr[200];
                if (journal_check(f, jerr, sizeof jerr)) return bad(arg.c_str(), jerr);
                o->journal = f;
            // ---- end of the write journal ---------------------------------------------
            // ---- the reports (reportargs.cpp) ----------------------------------------
            } else if (int rc = report_option(name, hasval, val, argc, argv, &i)) {
                if (rc != 1) return rc;
            } else {
                return bad(a, "unknown host option (see --help)");
            }
            continue;
        }
        uint64_t size = 0;
        if (!value && !hostdone && !optionform(a) && isimage(a, &size)) {
            req r{};
            r.kind = DRV_IMAGE;
            r.letter = -1;
            r.path = r.arg = a;
            r.floppysize = floppy_class(size) >= 0;
            reqs.push_back(r);
            continue;
        }
        // Not an option form and not there, but written like a file name: a missing image.
        if (!value && !hostdone && !optionform(a) && !valueoption(a) &&
            (std::strchr(a, '/') || std::strchr(a, '.'))) {
            struct stat st;
            return bad(a, stat(a, &st) == 0 ? "not an image file or block device" : "no such image file");
        }
        value = takesnext(a);
        if (*nrest >= 255) return bad(a, "too many arguments");
        rest[(*nrest)++] = a;
    }
    rest[*nrest] = nullptr;

    // Everything is checked read-only first; only then is anything opened for writing.
    char why[512];
    for (req &r : reqs) {
        if (r.kind == DRV_FOLDER) {
            struct stat st;
            if (stat(r.path.c_str(), &st) != 0) return bad(r.arg.c_str(), strerror(errno));
            if (!S_ISDIR(st.st_mode)) return bad(r.arg.c_str(), "not a directory");
        } else if (drive_check(r.path.c_str(), r.opts.c_str(), why, sizeof why)) {
            return bad(r.arg.c_str(), why);
        }
    }
    for (req &r : reqs) {
        if (r.letter >= 0) continue;
        int from = r.floppysize ? 0 : 2;
        int d = from;
        while (d < 26 && used[d]) d++;
        if (d >= 26) return bad(r.arg.c_str(), "no free drive letter");
        used[d] = true;
        r.letter = d;
    }
    // The log is opened for writing and cut to nothing: never over an image, whatever
    // the name it is given by (standard output included).
    if (o->screenlog) {
        bool out = std::strcmp(o->screenlog, "-") == 0;
        struct stat ls;
        if (out ? fstat(1, &ls) == 0 : stat(o->screenlog, &ls) == 0) {
            for (req &r : reqs) {
                struct stat is;
                if (r.kind != DRV_IMAGE || stat(r.path.c_str(), &is) != 0 || !samefile(ls, is)) continue;
                std::string why = std::string(out ? "standard output" : "that file") +
                                  " is the image of drive " + (char)('A' + r.letter) + ":";
                return bad((std::string("--screen-log ") + o->screenlog).c_str(), why.c_str());
            }
        }
    }
    int cwdletter = -1;
    if (!o->nofolder && !o->folderset) {
        cwdletter = 2;
        while (cwdletter < 26 && used[cwdletter]) cwdletter++;
        if (cwdletter < 26) used[cwdletter] = true;
        else cwdletter = -1;
    }

    dos_reset();
    int first = -1;
    for (req &r : reqs) {
        int rc = r.kind == DRV_IMAGE
                     ? drive_mount((char)('A' + r.letter), r.path.c_str(), r.opts.c_str(), why, sizeof why)
                     : drive_mount_folder((char)('A' + r.letter), r.path.c_str(), why, sizeof why);
        if (rc) {
            dos_reset();
            return bad(r.arg.c_str(), why);
        }
        if (r.kind == DRV_IMAGE && first < 0) first = r.letter;
    }
    if (cwdletter >= 0) {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) drive_mount_folder((char)('A' + cwdletter), cwd, why, sizeof why);
    }
    if (first < 0) {
        int d = drv_freeletter(0);
        if (d < 0 || drive_mount_demo((char)('A' + d), why, sizeof why)) {
            dos_reset();
            return bad("demo disk", why);
        }
        first = d;
    }
    for (const std::string &cd : cds) {
        std::string arg = "--cd " + cd;
        int d = (cd[0] & 0x5F) - 'A';
        const char *why = nullptr;
        if (drv_kind(d) == DRV_NONE) {
            why = "no drive is mounted on that letter";
        } else if (int e = dos_chdir(cd.c_str())) {
            why = e == DOSERR_NOPATH ? "no such directory" : "the drive cannot be read";
        }
        if (why) {
            dos_reset();
            return bad(arg.c_str(), why);
        }
    }
    dos_setdrive(first);
    if (int rc = host_checkoutputs(o)) {
        dos_reset();
        return rc;
    }
    // ---- the reports: their drive and the request (reportargs.cpp) ----
    if (int rc = report_finish(o, rest, nrest)) {
        dos_reset();
        return rc;
    }
    return 0;
}
