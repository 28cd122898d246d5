// The undo of a write journal: every sector recorded since the last undo is put back,
// newest first. All of them are checked before the first is written: a sector that no
// longer holds what was written stops the whole undo, since a file system with some of
// its sectors put back and others not (a FAT without its directory entry) is worse than
// either state. Each sector put back is read back from the medium like any other write.
#include "platform/machine.h"
#include "platform/media/identify.h"
#include "platform/media/imagelock.h"
#include "platform/media/journal.h"
#include "platform/media/nbd.h"
#include "platform/media/readback.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

enum { PENDING, ALREADY, REFUSED };

struct image {
    std::string path;
    disk dk;
};

struct sectorstate {               // one sector of one image while the undo is worked out
    std::vector<uint8_t> now;      // what it will hold once the records so far are put back
    int status = PENDING;
    size_t oldest = 0;             // its oldest record
    bool reported = false;
};

int openimage(image &im, std::string &why) {
    struct stat st;
    if (stat(im.path.c_str(), &st) != 0) {
        why = strerror(errno);
        return 1;
    }
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
        why = "not an image file or block device";
        return 1;
    }
    // A device the host has mounted is refused by O_EXCL, as at mount.
    int fd = open(im.path.c_str(), O_RDWR | O_CLOEXEC | (S_ISBLK(st.st_mode) ? O_EXCL : 0));
    if (fd < 0) {
        why = strerror(errno);
        return 1;
    }
    if (image_lock(fd) == LOCK_HELD) {
        close(fd);
        why = "it is open in another VORBIX";
        return 1;
    }
    // The journal of a container holds sectors of the disk inside: put back through qemu.
    disk_attach(im.dk, fd);
    im.dk.length = disk_size(im.dk);
    diskid id;
    identify(fd, 0, im.dk.length, 1, &id);
    if (id.kind == ID_CONTAINER && id.qemu[0]) {
        disk_close(im.dk);
        char e[256];
        if (nbd_open(im.dk, im.path.c_str(), id.qemu, 1, e, sizeof e)) {
            why = e;
            return 1;
        }
    }
    if (im.dk.kind != DISK_NBD) {
        im.dk.writable = 1;
        im.dk.id = disk_newid();
    }
    return 0;
}

void closeall(std::vector<image> &imgs) {
    for (image &im : imgs) disk_close(im.dk);
}

}  // namespace

int host_undo(const char *jpath, FILE *out, FILE *err) {
    jcontents j;
    char why[256];
    int lr = journal_load(jpath, &j, why, sizeof why);
    if (lr) {
        fprintf(err, "vorbix: --undo %s: %s\n", jpath, why);
        return lr == 1 ? EXIT_BADARGS : 2;
    }
    if (j.torn)
        fprintf(err, "vorbix: undo: the journal ends in a record cut short (%llu bytes): its write "
                     "never went out, it is left alone\n", (unsigned long long)j.torn);
    fputs("image\tsector\toffset\tresult\n", out);
    if (j.recs.empty()) {
        fprintf(err, "vorbix: undo: nothing to undo%s\n", j.undos ? " since the last undo" : "");
        return 0;
    }

    std::vector<image> imgs;
    std::map<std::string, size_t> byname;
    std::vector<size_t> imgof(j.recs.size());
    for (size_t i = 0; i < j.recs.size(); i++) {
        const jsector &r = j.recs[i];
        auto it = byname.find(r.path);
        if (it == byname.end()) {
            image im;
            im.path = r.path;
            std::string w;
            if (openimage(im, w)) {
                fprintf(err, "vorbix: undo: %s: %s; nothing was put back\n", r.path.c_str(), w.c_str());
                closeall(imgs);
                return 2;
            }
            imgs.push_back(std::move(im));
            it = byname.emplace(r.path, imgs.size() - 1).first;
        }
        imgof[i] = it->second;
    }

    // Worked out on copies first, newest record first, exactly as the writes will go.
    std::map<std::pair<size_t, uint64_t>, sectorstate> sectors;
    for (size_t i = 0; i < j.recs.size(); i++) {
        auto key = std::make_pair(imgof[i], j.recs[i].offset);
        if (!sectors.count(key)) sectors[key].oldest = i;
    }
    std::vector<size_t> refused;           // newest record of each refused sector
    for (size_t k = j.recs.size(); k-- > 0;) {
        const jsector &r = j.recs[k];
        image &im = imgs[imgof[k]];
        sectorstate &s = sectors[{imgof[k], r.offset}];
        if (s.status != PENDING) continue;
        if (s.now.empty()) {
            s.now.resize(r.secsize);
            if (r.offset > im.dk.length || r.secsize > im.dk.length - r.offset) {
                s.status = REFUSED;        // the image is shorter than when it was written
                refused.push_back(k);
                continue;
            }
            if (disk_readback(im.dk, r.offset, r.secsize, s.now.data()) != MEDIA_OK) {
                fprintf(err, "vorbix: undo: %s: sector %u cannot be read; nothing was put back\n",
                        r.path.c_str(), r.sector);
                closeall(imgs);
                return 2;
            }
            uint32_t sum = crc32(s.now.data(), r.secsize);
            if (sum != r.newsum) {
                // Holding what it held before the session (the write never went out, or
                // an undo was cut short) is nothing to undo; anything else is a change.
                s.status = sum == j.recs[s.oldest].oldsum ? ALREADY : REFUSED;
                if (s.status == REFUSED) refused.push_back(k);
                continue;
            }
        } else if (crc32(s.now.data(), r.secsize) != r.newsum) {
            s.status = REFUSED;            // written by someone else between our writes
            refused.push_back(k);
            continue;
        }
        s.now = r.old;
    }
    if (!refused.empty()) {
        for (size_t k : refused) {
            const jsector &r = j.recs[k];
            fprintf(out, "%s\t%u\t%llu\tchanged since the write\n", r.path.c_str(), r.sector,
                    (unsigned long long)r.offset);
        }
        fprintf(err, "vorbix: undo: %zu sector%s changed since %s written; nothing was put back\n",
                refused.size(), refused.size() == 1 ? "" : "s", refused.size() == 1 ? "it was" : "they were");
        closeall(imgs);
        return 1;
    }

    size_t putback = 0, already = 0;
    for (size_t k = j.recs.size(); k-- > 0;) {
        const jsector &r = j.recs[k];
        image &im = imgs[imgof[k]];
        sectorstate &s = sectors[{imgof[k], r.offset}];
        if (s.status == ALREADY) {
            if (!s.reported) {
                fprintf(out, "%s\t%u\t%llu\talready as before\n", r.path.c_str(), r.sector,
                        (unsigned long long)r.offset);
                already++;
                s.reported = true;         // one line for the sector
            }
            continue;
        }
        std::vector<uint8_t> cur(r.secsize);
        const char *fail = nullptr;
        if (disk_readback(im.dk, r.offset, r.secsize, cur.data()) != MEDIA_OK) fail = "cannot be read";
        else if (crc32(cur.data(), r.secsize) != r.newsum) fail = "was changed while the undo ran";
        else if (disk_write(im.dk, r.offset, r.secsize, r.old.data()) != MEDIA_OK) fail = "cannot be written";
        else if (disk_verify(im.dk, r.offset, r.secsize, r.old.data()) != MEDIA_OK)
            fail = "does not hold what was put back (write fault)";
        if (fail) {
            fprintf(err, "vorbix: undo: %s: sector %u %s; %zu sector write%s put back before it\n",
                    r.path.c_str(), r.sector, fail, putback, putback == 1 ? " was" : "s were");
            closeall(imgs);
            return 2;
        }
        fprintf(out, "%s\t%u\t%llu\tput back\n", r.path.c_str(), r.sector, (unsigned long long)r.offset);
        putback++;
    }
    closeall(imgs);
    fflush(out);
    if (journal_markundone(jpath) != MEDIA_OK) {
        fprintf(err, "vorbix: undo: %zu sector writes put back, but the journal %s could not be "
                     "marked as undone\n", putback, jpath);
        return 2;
    }
    fprintf(err, "vorbix: undo: %zu sector write%s put back on %zu image%s", putback,
            putback == 1 ? "" : "s", imgs.size(), imgs.size() == 1 ? "" : "s");
    if (already) fprintf(err, ", %zu sector%s already as before", already, already == 1 ? "" : "s");
    fputs("\n", err);
    return 0;
}
