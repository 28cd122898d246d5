// Current directory of every drive (3Bh, 47h). Kept as names from the root, so "." and
// ".." are resolved in the text and a ".." above the root stays at the root.
#include <cstring>

#include "platform/dos.h"
#include "platform/dos/driveops.h"

namespace vxf {

static std::vector<name11> g_cwd[26];

const std::vector<name11> &curdir_of(int d0) {
    static const std::vector<name11> none;
    return (d0 >= 0 && d0 < 26) ? g_cwd[d0] : none;
}

void curdir_reset() {
    for (auto &c : g_cwd) c.clear();
}

std::string curdir_text(const std::vector<name11> &dirs) {
    std::string s;
    for (const name11 &n : dirs) {
        char buf[13];
        name_format(n, buf);
        if (!s.empty()) s += '\\';
        s += buf;
    }
    return s;
}

} // namespace vxf

using namespace vxf;

int dos_chdir(const char *path) {
    if (!path || !*path) return fail(DOSERR_NOPATH);
    dpath p;
    if (int e = path_parse(path, P_ALLDIR, &p)) return fail(e == DOSERR_NOFILE ? DOSERR_NOPATH : e);
    if (curdir_text(p.dirs).size() > MAXCWD) return fail(DOSERR_NOPATH);
    dloc dir;
    if (int e = drive_dir(p, &dir)) return fail(e);
    g_cwd[p.d0] = p.dirs;
    return 0;
}

int dos_getcwd(int drive, char *buf) {
    int d0 = drive == 0 ? dos_getdrive() : drive - 1;
    if (!drive_backend(d0)) return fail(DOSERR_DRIVE);
    std::string s = curdir_text(g_cwd[d0]);
    size_t n = s.size() > size_t(MAXCWD) ? size_t(MAXCWD) : s.size();
    memcpy(buf, s.data(), n);
    buf[n] = 0;
    return 0;
}
