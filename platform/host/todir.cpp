// --to DIR of --undelete: the host directory the recovered files go into, checked and
// mounted (or, when it is still to be made, its parent) as a folder drive of its own for
// the run, so that the program writes them
// through DOS's file services, confined to that folder. Never onto an image: not a
// drive of the virtual PC, and not a directory on a file system that lies inside one
// of the images the run reads (a loop device of an image file, or the block device
// itself or one of its partitions).
#include "platform/host/reportargs.h"
#include "platform/host/optable.h"
#include "platform/dos/drives.h"
#include "platform/dos/drives_table.h"
#include "platform/dos/mount.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The image drive whose file or device holds the file system st lies on, or -1.
int holdingimage(const struct stat &st) {
    char sys[64];
    snprintf(sys, sizeof sys, "/sys/dev/block/%u:%u", major(st.st_dev), minor(st.st_dev));
    char *real = realpath(sys, nullptr);
    if (!real) return -1;
    std::string dev = real;
    free(real);
    // The device, and the whole disk when it is a partition.
    std::string devs[2] = {dev, access((dev + "/partition").c_str(), F_OK) == 0 ? dev.substr(0, dev.rfind('/')) : ""};
    for (const std::string &d : devs) {
        if (d.empty()) continue;
        unsigned maj, min;
        FILE *f = fopen((d + "/dev").c_str(), "r");
        int got = f ? fscanf(f, "%u:%u", &maj, &min) : 0;
        if (f) fclose(f);
        if (got == 2) {
            struct stat blk{};
            blk.st_mode = S_IFBLK;
            blk.st_rdev = makedev(maj, min);
            if (int k = drv_imageof(blk); k >= 0) return k;
        }
        // A loop device: the file behind it.
        char back[PATH_MAX + 2] = "";
        f = fopen((d + "/loop/backing_file").c_str(), "r");
        if (f && fgets(back, sizeof back, f)) back[strcspn(back, "\n")] = 0;
        if (f) fclose(f);
        if (int k = back[0] ? drv_imagenamed(back) : -1; k >= 0) return k;
    }
    return -1;
}

}  // namespace

int todir_mount(const std::string &shown, const std::string &dir, int *letter, std::string *sub) {
    if (dir.size() >= 2 && dir[1] == ':' && ((dir[0] | 0x20) >= 'a' && (dir[0] | 0x20) <= 'z'))
        return host_refuse(shown, "names a drive of VORBIX (recovered files go to a host directory, never onto an image)");
    std::string path = dir;
    if (path.compare(0, 2, "~/") == 0) {
        const char *home = getenv("HOME");
        path = std::string(home ? home : "") + path.substr(1);
    }
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return host_refuse(shown, "the working directory is not known");
        path = std::string(cwd) + "/" + path;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat st;
    bool there = stat(path.c_str(), &st) == 0;
    if (there && !S_ISDIR(st.st_mode)) return host_refuse(shown, "not a directory");
    std::string parent = path.substr(0, path.rfind('/'));
    if (!there && (stat(parent.empty() ? "/" : parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        return host_refuse(shown, "no such directory, nor one to make it in");
    if (int d = holdingimage(st); d >= 0)
        return host_refuse(shown, std::string("is on a file system inside the image of drive ") + (char)('A' + d) +
                                      ": (recovered files never go onto an image)");
    // A directory to make is made by the report, in its parent, once nothing stands in the
    // way: a refused command line leaves nothing behind.
    sub->clear();
    if (!there) {
        *sub = path.substr(path.rfind('/') + 1);
        path = parent.empty() ? "/" : parent;
        if (*sub == "." || *sub == ".." || strpbrk(sub->c_str(), "\\:*?\"<>|") || sub->size() > 255)
            return host_refuse(shown, "not a name a directory can be made with here");
        for (unsigned char c : *sub)
            if (c < 0x20 || c == 0x7F) return host_refuse(shown, "not a name a directory can be made with here");
    }
    if (access(path.c_str(), W_OK) != 0) return host_refuse(shown, strerror(errno));
    // The last free letter: the drives of the command line keep theirs.
    int d = 25;
    while (d >= 0 && drv_kind(d) != DRV_NONE) d--;
    char why[512];
    if (d < 0) return host_refuse(shown, "no free drive letter to mount it on");
    if (drive_mount_folder((char)('A' + d), path.c_str(), why, sizeof why)) return host_refuse(shown, why);
    *letter = d;
    return 0;
}
