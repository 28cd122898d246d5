// The long-name services of DOS 7.1 (7139h make directory, 716Ch extended open or create,
// 7143h attributes and times) on folder drives and host paths. A long name is the host
// name itself. On a folder drive every component is checked as one host name and the walk
// never leaves the mounted folder, so a name read from a damaged disk cannot lead a file
// outside it; the image drives' driver keeps 8.3 names only and answers "not supported".
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/dos/driveops.h"

namespace vxf {
namespace {

struct lfnplace {
    const driveops *ops = nullptr; // folder_drive or host_drive: the handle's operations
    std::string path;              // host path the long path names
    std::string root;              // a folder drive: the folder's real path ("": a host path)
    int named = 0;                 // 0: the path names a directory itself ("C:\", "..")
};

bool badname(const std::string &s) {
    if (s.empty() || s.size() > 255) return true;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F || strchr("\\/:*?\"<>|", c)) return true;
    return false;
}

bool issep(char c) { return c == '\\' || c == '/'; }

// Where a long path leads: 0, or the DOS error.
int place(const char *path, lfnplace *out) {
    *out = lfnplace{};
    if (!path || !*path) return DOSERR_NOPATH;
    std::string h;
    int alias = config_alias(path, &h);
    if (alias > 0) return alias;
    if (alias == 0 || path[0] == '/' || (path[0] == '~' && path[1] == '/')) {
        // A host path goes where it leads, as with the other services.
        dpath p;
        if (int e = path_parse(path, P_HOST, &p)) return e;
        out->ops = &host_drive;
        out->path = p.hostpath;
        out->named = 1;
        return 0;
    }
    const char *p = path;
    int d0 = dos_getdrive();
    if (p[0] && p[1] == ':') {
        char c = char(p[0] & 0x5F);
        if (c < 'A' || c > 'Z') return DOSERR_DRIVE;
        d0 = c - 'A';
        p += 2;
    }
    int kind = drv_kind(d0);
    if (kind == DRV_NONE) return DOSERR_DRIVE;
    if (kind != DRV_FOLDER) return LFN_UNSUPPORTED;
    dpath start;
    start.d0 = d0;
    if (!issep(*p)) start.dirs = curdir_of(d0);
    dloc dir;
    if (int e = drive_dir(start, &dir)) return e;
    std::string cur = dir.host;
    out->ops = &folder_drive;
    out->root = dir.root;
    std::vector<std::string> parts;
    for (std::string part; ; p++) {
        if (!*p || issep(*p)) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
            if (!*p) break;
        } else {
            part += *p;
        }
    }
    for (size_t i = 0; i < parts.size(); i++) {
        const std::string &s = parts[i];
        out->named = 0;
        if (s == ".") continue;
        if (s == "..") {
            // cur is a real path inside the folder: its parent is too, or is the folder
            if (cur != out->root) cur = cur.substr(0, cur.rfind('/'));
            if (cur.size() < out->root.size()) cur = out->root;
            continue;
        }
        if (badname(s)) return DOSERR_NOPATH;
        std::string next = (cur == "/" ? "" : cur) + "/" + s;
        if (i + 1 == parts.size()) {
            out->path = next;
            out->named = 1;
            return 0;
        }
        // A directory is taken as it is (cur stays a real path); only a link is resolved.
        struct stat st;
        if (lstat(next.c_str(), &st) != 0) return DOSERR_NOPATH;
        if (S_ISLNK(st.st_mode)) {
            char *r = realpath(next.c_str(), nullptr);
            if (!r) return DOSERR_NOPATH;
            next = r;
            free(r);
            if (!host_inside(next, out->root) || stat(next.c_str(), &st) != 0) return DOSERR_NOPATH;
        }
        if (!S_ISDIR(st.st_mode)) return DOSERR_NOPATH;
        cur = next;
    }
    out->path = cur;
    return 0;
}

// The file a named place holds, following a link only while it stays in the folder:
// 0 with *real, DOSERR_NOFILE when nothing is there, DOSERR_ACCESS for a link that
// leads out of the folder (never touched).
int existing(const lfnplace &pl, std::string *real) {
    struct stat st;
    if (lstat(pl.path.c_str(), &st) != 0) return errno == ENOENT ? DOSERR_NOFILE : hosterr(errno);
    *real = pl.path;
    if (!S_ISLNK(st.st_mode) || pl.root.empty()) return 0;
    char *r = realpath(pl.path.c_str(), nullptr);
    if (!r) return DOSERR_ACCESS;
    *real = r;
    free(r);
    return host_inside(*real, pl.root) ? 0 : DOSERR_ACCESS;
}

}  // namespace
}  // namespace vxf

using namespace vxf;

int dos_lfnmkdir(const char *path) {
    lfnplace pl;
    if (int e = place(path, &pl)) return fail(e);
    if (!pl.named) return fail(DOSERR_ACCESS);
    if (mkdir(pl.path.c_str(), 0777) != 0)
        return fail(errno == ENOENT ? DOSERR_NOPATH : errno == EEXIST ? DOSERR_ACCESS : hosterr(errno));
    return 0;
}

int dos_lfnopen(const char *path, int mode, uint16_t attr, uint16_t action, int *handle, int *took) {
    mode &= 7;
    if (mode > OPEN_RDWR) return fail(12);                        // invalid access code
    if ((action & ~(LFN_OPEN | LFN_TRUNCATE | LFN_CREATE)) || (action & 3) == 3) return fail(DOSERR_FUNCTION);
    lfnplace pl;
    if (int e = place(path, &pl)) return fail(e);
    if (!pl.named) return fail(DOSERR_ACCESS);
    std::string real;
    int fd = -1, got = 0;
    int e = existing(pl, &real);
    if (e == 0) {
        struct stat st;
        if (stat(real.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return fail(DOSERR_ACCESS);
        if (!(action & (LFN_OPEN | LFN_TRUNCATE))) return fail(DOSERR_EXISTS);
        static const int flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
        bool cut = action & LFN_TRUNCATE;
        if (int er = hostopen(real, cut ? O_RDWR | O_TRUNC : flags[mode], 0, &fd)) return fail(er);
        got = cut ? LFN_REPLACED : LFN_OPENED;
    } else if (e == DOSERR_NOFILE) {
        if (!(action & LFN_CREATE)) return fail(DOSERR_NOFILE);
        // O_EXCL and O_NOFOLLOW: nothing that appeared in the meantime is written through.
        if (int er = hostopen(pl.path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, (attr & 0x01) ? 0444 : 0666, &fd))
            return fail(er);
        got = LFN_CREATED;
    } else {
        return fail(e);
    }
    hentry h;
    h.kind = HK_FILE;
    h.ops = pl.ops;
    h.mode = mode;
    h.fd = fd;
    h.ownfd = 1;
    if (int er = handle_new(h, handle)) {
        h.ops->close(h);
        return fail(er);
    }
    if (took) *took = got;
    return 0;
}

int dos_lfngetattr(const char *path, uint16_t *attr) {
    lfnplace pl;
    if (int e = place(path, &pl)) return fail(e);
    std::string real;
    if (int e = existing(pl, &real)) return fail(e == DOSERR_ACCESS ? DOSERR_NOFILE : e);
    dentry d;
    if (int e = host_stat(real, &d)) return fail(e);
    *attr = d.attr;
    return 0;
}

int dos_lfnsettime(const char *path, uint16_t date, uint16_t time) {
    lfnplace pl;
    if (int e = place(path, &pl)) return fail(e);
    std::string real;
    if (int e = existing(pl, &real)) return fail(e);
    struct timespec t[2] = {{0, UTIME_OMIT}, {(time_t)host_fromdostime(date, time), 0}};
    if (utimensat(AT_FDCWD, real.c_str(), t, 0) != 0) return fail(hosterr(errno));
    return 0;
}
