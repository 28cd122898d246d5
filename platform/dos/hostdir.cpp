// Host directories as folder drives and host paths share them: listed with DOS's 8.3 view
// of names, symbolic links followed only while they stay inside the mounted folder, and
// host errors turned into DOS errors.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/dos/driveops.h"
#include "platform/dos/drives_table.h"

namespace vxf {

int hosterr(int e) {
    switch (e) {
    case ENOENT: return DOSERR_NOFILE;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return DOSERR_NOPATH;
    case EMFILE: case ENFILE: return DOSERR_NOHANDLES;
    case EBADF: return DOSERR_HANDLE;
    case EIO: return DOSERR_GENERAL;
    default: return DOSERR_ACCESS;
    }
}

// Opens a host file that must be a regular file; never blocks on a fifo. A file opened
// for writing is never a mounted image: it is cut to nothing only once that is known. An
// empty file is left as it is: cutting it would make the host write it out at its close
// (as it does for a file rewritten in place), which costs a new file's put half its time.
int hostopen(const std::string &path, int flags, int perm, int *fd) {
    int f = open(path.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, perm);
    if (f < 0 && errno == ENOENT) {
        // A missing directory on the way is "path not found", as DOS tells them apart.
        size_t slash = path.rfind('/');
        struct stat st;
        std::string parent = slash == 0 ? "/" : path.substr(0, slash);
        if (slash != std::string::npos && (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
            return DOSERR_NOPATH;
        return DOSERR_NOFILE;
    }
    if (f < 0) return hosterr(errno);
    struct stat st;
    bool writing = (flags & O_ACCMODE) != O_RDONLY;
    if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode) || (writing && drv_imageof(st) >= 0) ||
        ((flags & O_TRUNC) && st.st_size > 0 && ftruncate(f, 0) != 0)) {
        close(f);
        return DOSERR_ACCESS;
    }
    fcntl(f, F_SETFL, fcntl(f, F_GETFL) & ~O_NONBLOCK);
    *fd = f;
    return 0;
}

// Removes a host file, never a name of a mounted image (a put that replaces a file
// removes it first: the image would go on under no name, and its name would be the put's).
int hostunlink(const std::string &path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return hosterr(errno);
    if (drv_imageof(st) >= 0) return DOSERR_ACCESS;
    if (unlink(path.c_str()) != 0) return hosterr(errno);
    return 0;
}

// Packs local time with seconds halved: 2024-03-05 13:45:31 gives date 44<<9|3<<5|5 = 0x5865 and
// time 13<<11|45<<5|15 = 0x6DAF. The year field has seven bits from 1980, hence the limit of 2107.
void host_dostime(int64_t when, uint16_t *time_, uint16_t *date) {
    time_t t = (time_t)when;
    struct tm tm;
    localtime_r(&t, &tm);
    int y = tm.tm_year + 1900;
    if (y < 1980) { *date = (0 << 9) | (1 << 5) | 1; *time_ = 0; return; }
    if (y > 2107) y = 2107;
    *date = uint16_t((y - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    *time_ = uint16_t(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

int64_t host_fromdostime(uint16_t date, uint16_t time_) {
    struct tm tm {};
    tm.tm_year = 80 + (date >> 9);
    tm.tm_mon = ((date >> 5) & 15) - 1;
    tm.tm_mday = date & 31;
    tm.tm_hour = time_ >> 11;
    tm.tm_min = (time_ >> 5) & 63;
    tm.tm_sec = (time_ & 31) * 2;
    tm.tm_isdst = -1;             // the local time of that day, summer or not
    return (int64_t)mktime(&tm);
}

static void hostentry(const struct stat &st, dentry *e) {
    e->attr = S_ISDIR(st.st_mode) ? 0x10 : 0x20;
    // Read-only follows the owner's write bit, not whether this process may write.
    if (!(st.st_mode & S_IWUSR)) e->attr |= 0x01;
    e->size = S_ISDIR(st.st_mode) ? 0
              : (uint64_t(st.st_size) > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(st.st_size));
    host_dostime(st.st_mtime, &e->time, &e->date);
}

bool host_inside(const std::string &real, const std::string &root) {
    if (real == root) return true;
    if (root == "/") return !real.empty() && real[0] == '/';
    return real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
           real[root.size()] == '/';
}

int host_list(const std::string &dir, const std::string &root, std::vector<dentry> *out) {
    out->clear();
    DIR *d = opendir(dir.c_str());
    if (!d) return DOSERR_NOPATH;
    while (struct dirent *de = readdir(d)) {
        dentry e;
        if (!strcmp(de->d_name, ".") || !strcmp(de->d_name, "..")) continue;
        if (!name_fromhost(de->d_name, &e.name)) continue;
        std::string full = dir;
        if (full != "/") full += '/';
        full += de->d_name;
        struct stat st;
        if (lstat(full.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            // Followed only when it stays inside the folder.
            char *r = realpath(full.c_str(), nullptr);
            if (!r) continue;
            std::string real = r;
            free(r);
            if (!root.empty() && !host_inside(real, root)) continue;
            if (stat(real.c_str(), &st) != 0) continue;
            e.link = full;
            full = real;
        }
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;  // no fifos, devices
        hostentry(st, &e);
        e.host = full;
        out->push_back(e);
    }
    closedir(d);
    std::sort(out->begin(), out->end(), [](const dentry &a, const dentry &b) {
        return a.host < b.host;
    });
    // Host names that differ only in case are one DOS name: the first one stands.
    std::set<name11> seen;
    out->erase(std::remove_if(out->begin(), out->end(),
                              [&](const dentry &e) { return !seen.insert(e.name).second; }),
               out->end());
    if (!root.empty() && dir != root) {
        struct stat st;
        if (stat(dir.c_str(), &st) == 0) {
            dentry dot, dotdot;
            hostentry(st, &dot);
            dot.name.fill(' ');
            dot.name[0] = '.';
            dotdot = dot;
            dotdot.name[1] = '.';
            out->insert(out->begin(), {dot, dotdot});
        }
    }
    for (size_t i = 0; i < out->size(); i++) (*out)[i].index = uint32_t(i);
    return 0;
}

int hostdir_list(const dloc &dir, uint32_t from, const listfn &fn) {
    std::vector<dentry> all;
    if (int e = host_list(dir.host, dir.root, &all)) return e;
    for (size_t i = from; i < all.size(); i++)
        if (!fn(all[i])) break;
    return 0;
}

// For a followed link, host is the resolved target, so the next listing reads there; root stays
// and still bounds links.
int hostdir_enter(dloc *dir, const dentry &sub) {
    dir->host = sub.host;
    return 0;
}

// stat follows links, and no root is checked here; the entry's name and host are not filled in.
int host_stat(const std::string &path, dentry *e) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return hosterr(errno);
    hostentry(st, e);
    return 0;
}

} // namespace vxf
