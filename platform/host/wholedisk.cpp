// Whole disks as DOS mounts them: an image or device whose sector 0 holds a partition
// table, given without part=, gets a drive for each FAT partition: the first primary one,
// then the logical ones in chain order, then the other primary ones. Partitions of other
// kinds are left out and named in the start-up list.
#include "platform/host/optable.h"
#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/dos/mount.h"
#include "platform/dos/drvopts.h"
#include "platform/media/identify.h"
#include "platform/media/mbr.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string sizetext(uint64_t bytes) {
    const uint64_t K = 1024, M = K * K, G = M * K;
    char b[32];
    if (bytes < M) snprintf(b, sizeof b, "%llu KB", (unsigned long long)((bytes + K / 2) / K));
    else if (bytes < 10 * G) snprintf(b, sizeof b, "%llu MB", (unsigned long long)((bytes + M / 2) / M));
    else snprintf(b, sizeof b, "%llu GB", (unsigned long long)((bytes + G / 2) / G));
    return b;
}

struct found {
    partent p;
    int mount;                     // a drive is made of it
    std::string line;              // "disk.img partition 1, FAT16, 30 MB"
};

// What one partition holds, and whether it becomes a drive: a FAT file system that the
// drive reads, or (damaged, perhaps) nothing recognised under a FAT partition type.
found look(int fd, uint64_t size, const std::string &path, int gpt, const partent &p) {
    found f{p, 0, path + " partition " + std::to_string(p.num) + ", "};
    uint64_t at = (uint64_t)p.first * 512, bytes = (uint64_t)p.count * 512;
    if (at >= size) {
        f.line += "beyond the end of the disk: skipped";
        return f;
    }
    diskid id;
    drive_identify(fd, at, bytes < size - at ? bytes : size - at, 0, &id);
    bool fat32 = fat32_mounts();
    if (id.kind == ID_NOTHING) {
        f.mount = p.fattype || (p.fat32type && fat32);
        char type[40];
        snprintf(type, sizeof type, "type 0x%02X, ", p.type);
        f.line += std::string(gpt ? "" : type) + "not recognised";
    } else {
        f.mount = id.kind == ID_FAT || (id.kind == ID_FAT32 && fat32);
        f.line += id.shortname;
    }
    f.line += ", " + sizetext(bytes);
    if (!f.mount) f.line += ": skipped";
    return f;
}

// The partitions of the disk r names, when it is a partitioned disk to expand: 1 and the
// list, 0 when it is not one, or the exit code after saying why.
int partitions(const hostreq &r, std::vector<found> *out) {
    drvopts o;
    char why[256];
    if (drvopts_parse(r.opts.c_str(), &o, why, sizeof why) || o.part || o.force) return 0;
    struct stat st;
    if (stat(r.path.c_str(), &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))) return 0;
    int fd = open(r.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    off_t end = lseek(fd, 0, SEEK_END);
    uint64_t size = end > 0 ? (uint64_t)end : 0;
    diskid whole;
    std::vector<partent> list;
    int rc = 0;
    if (size >= 512 && identify(fd, 0, size, 1, &whole) == 0 && whole.kind == ID_PARTED) {
        rc = 1;
        if (part_list(fd, size, whole.gpt, &list, why, sizeof why)) rc = host_refuse(r.arg, why);
        for (size_t i = 0; rc == 1 && i < list.size(); i++) out->push_back(look(fd, size, r.path, whole.gpt, list[i]));
    }
    close(fd);
    return rc;
}

// The order DOS gives the drives letters in.
std::vector<const found *> dosorder(const std::vector<found> &all) {
    std::vector<const found *> order;
    const found *firstprimary = nullptr;
    for (const found &f : all)
        if (f.mount && !f.p.logical && !firstprimary) order.push_back(firstprimary = &f);
    for (const found &f : all)
        if (f.mount && f.p.logical) order.push_back(&f);
    for (const found &f : all)
        if (f.mount && !f.p.logical && &f != firstprimary) order.push_back(&f);
    return order;
}

}  // namespace

int host_wholedisks(hostcmd &c) {
    std::vector<hostreq> reqs;
    for (const hostreq &r : c.reqs) {
        std::vector<found> all;
        int rc = r.kind == DRV_IMAGE ? partitions(r, &all) : 0;
        if (rc == 0) {
            reqs.push_back(r);
            continue;
        }
        if (rc != 1) return rc;
        std::vector<const found *> order = dosorder(all);
        if (order.empty()) {
            for (const found &f : all) fprintf(stderr, "   %s\n", f.line.c_str());
            return host_refuse(r.arg, "a partitioned disk with no FAT12 or FAT16 partition");
        }
        for (size_t i = 0; i < order.size(); i++) {
            hostreq p = r;
            p.opts = (r.opts.empty() ? "" : r.opts + ",") + "part=" + std::to_string(order[i]->p.num);
            p.arg = r.arg + " partition " + std::to_string(order[i]->p.num);
            p.partline = order[i]->line;
            p.floppysize = 0;
            // The first takes the letter given (or the next free from C:), the rest follow it.
            if (i) p.letter = -1;
            p.from = r.letter >= 0 ? r.letter + 1 : 2;
            reqs.push_back(p);
        }
        for (const found &f : all)
            if (!f.mount) reqs.back().skipped.push_back(f.line);
    }
    c.reqs = reqs;
    return 0;
}
