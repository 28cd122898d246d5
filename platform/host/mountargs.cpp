// Mounting what the command line names: every drive is checked read-only first, then
// the letters are given out, the screen log is kept off the images, the drives are
// mounted (the working directory and the demo disk when they are due), --cd is done,
// and the reports get their drive and request.
#include "platform/host/optable.h"
#include "platform/host/journals.h"
#include "platform/dos.h"
#include "platform/dos/drives_table.h"
#include "platform/host/outputs.h"
#include "platform/media/identify.h"
#include "platform/host/reportargs.h"
#include "platform/machine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One file under two names: the same inode, or the same block device through two nodes.
bool samefile(const struct stat &a, const struct stat &b) {
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
    return S_ISBLK(a.st_mode) && S_ISBLK(b.st_mode) && a.st_rdev == b.st_rdev;
}

// Everything is looked at read-only, before anything is opened for writing.
int checkall(hostcmd &c) {
    char why[512];
    for (hostreq &r : c.reqs) {
        if (r.kind == DRV_FOLDER) {
            struct stat st;
            if (stat(r.path.c_str(), &st) != 0) {
                int e = errno;
                return host_refuse(r.arg, strerror(e));
            }
            if (!S_ISDIR(st.st_mode)) return host_refuse(r.arg, "not a directory");
            continue;
        }
        struct stat st;
        if (stat(r.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return host_refuse(r.arg, "a directory; use --folder " + std::string(1, r.letter >= 0 ? (char)('A' + r.letter) : 'X') +
                                          ":=" + r.path);
        if (drive_check(r.path.c_str(), r.opts.c_str(), why, sizeof why)) {
            return host_refuse(r.arg, why);
        }
    }
    return 0;
}

// Images by position take the next free letter: floppy sizes from A:, others from C:.
int giveletters(hostcmd &c) {
    for (hostreq &r : c.reqs) {
        if (r.letter >= 0) continue;
        int d = r.from >= 0 ? r.from : r.floppysize ? 0 : 2;
        while (d < 26 && c.used[d]) d++;
        if (d >= 26) return host_refuse(r.arg, "no free drive letter");
        c.used[d] = true;
        r.letter = d;
    }
    return 0;
}

// The log is opened for writing and cut to nothing: never over an image, whatever the
// name it is given by (standard output included).
int lognotimage(hostcmd &c) {
    const char *log = c.o->screenlog;
    if (!log) return 0;
    bool out = std::strcmp(log, "-") == 0;
    struct stat ls;
    if (out ? fstat(1, &ls) != 0 : stat(log, &ls) != 0) return 0;
    for (hostreq &r : c.reqs) {
        struct stat is;
        if (r.kind != DRV_IMAGE || stat(r.path.c_str(), &is) != 0 || !samefile(ls, is)) continue;
        return host_refuse(std::string("--screen-log ") + log, std::string(out ? "standard output" : "that file") +
                                                                   " is the image of drive " + (char)('A' + r.letter) + ":");
    }
    return 0;
}

// --cd, once everything is mounted: each directory must be there.
int changedirs(hostcmd &c) {
    for (const std::string &cd : c.cds) {
        int d = (cd[0] & 0x5F) - 'A';
        const char *why = nullptr;
        if (drv_kind(d) == DRV_NONE) why = "no drive is mounted on that letter";
        else if (int e = dos_chdir(cd.c_str())) why = e == DOSERR_NOPATH ? "no such directory" : "the drive cannot be read";
        if (why) return host_refuse("--cd " + cd, why);
    }
    return 0;
}

// The drives made of whole disks' partitions, and the partitions left out.
void listparts(const hostcmd &c) {
    for (const hostreq &r : c.reqs) {
        if (!r.partline.empty()) fprintf(stderr, "%c: %s\n", 'A' + r.letter, r.partline.c_str());
        for (const std::string &s : r.skipped) fprintf(stderr, "   %s\n", s.c_str());
    }
}

// A session that may write to an image keeps a journal in the state directory unless
// told otherwise; the old ones are pruned first.
void defaultjournal(hostcmd &c) {
    static std::string path;
    if (c.o->journal || c.o->nojournal || report_asked()) return;
    const hostreq *img = nullptr;
    for (const hostreq &r : c.reqs)
        if (r.kind == DRV_IMAGE && !img) img = &r;
    std::string dir = journals_dir();
    if (!img || dir.empty()) return;
    int64_t now = (int64_t)time(nullptr);
    journals_prune(dir, now);
    path = journals_newname(dir, img->path, now);
    c.o->journal = path.c_str();
    c.o->journaldefault = 1;
}

}  // namespace

namespace {

int mountall(hostcmd &c) {
    // The program logs FAT32 drives through DOS 7.1's calls as it does FAT12 and FAT16
    // ones, so a FAT32 disk mounts like them (on a whole disk too).
    fat32_allowed = true;
    if (!c.patches.empty() && report_asked()) return host_refuse(c.patches[0].arg, "not with a report");
    if (int rc = host_wholedisks(c)) return rc;
    if (int rc = checkall(c)) return rc;
    if (int rc = giveletters(c)) return rc;
    if (int rc = lognotimage(c)) return rc;
    int cwdletter = -1;
    if (!c.o->nofolder && !c.o->folderset) {
        cwdletter = 2;
        while (cwdletter < 26 && c.used[cwdletter]) cwdletter++;
        if (cwdletter < 26) c.used[cwdletter] = true;
        else cwdletter = -1;
    }

    dos_reset();
    char why[512];
    int first = -1;
    for (hostreq &r : c.reqs) {
        char letter = (char)('A' + r.letter);
        std::string opts = r.opts;
        if (report_asked()) opts += opts.empty() ? "ro" : ",ro";
        int rc = r.kind == DRV_IMAGE ? drive_mount(letter, r.path.c_str(), opts.c_str(), why, sizeof why)
                                     : drive_mount_folder(letter, r.path.c_str(), why, sizeof why);
        if (rc) {
            dos_reset();
            return host_refuse(r.arg, why);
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
            return host_refuse("demo disk", why);
        }
        first = d;
    }
    listparts(c);
    if (int rc = changedirs(c)) {
        dos_reset();
        return rc;
    }
    dos_setdrive(first);
    defaultjournal(c);
    if (int rc = host_checkoutputs(c.o)) {
        dos_reset();
        return rc;
    }
    if (int rc = report_finish(c.o, c.rest, c.nrest)) {
        dos_reset();
        return rc;
    }
    if (!c.patches.empty()) return host_patch(c);
    return 0;
}

}  // namespace

int host_mountall(hostcmd &c) {
    int rc = mountall(c);
    drive_dropchecks();
    return rc;
}
