// The undo of a write journal: every sector recorded since the last undo gets back the
// bytes it held before its first write. A sector's records, in order, tell every content
// it can hold after any end of the session: its first old bytes and the bytes of each
// write (the last one may never have gone out, and a write of several sectors may have
// gone out in part). All sectors are checked before the first is written: one that holds
// anything else was changed by someone else, and stops the whole undo, since a file
// system with some of its sectors put back and others not (a FAT without its directory
// entry) is worse than either state. The first old bytes are themselves a known content,
// so an undo cut short is finished by running it again. Each sector put back is read
// back from the medium like any other write.
#include "platform/machine.h"
#include "platform/bios/hostmsg.h"
#include "platform/media/identify.h"
#include "platform/media/imagelock.h"
#include "platform/media/journal.h"
#include "platform/media/container.h"
#include "platform/media/readback.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct image {
    std::string path;
    disk dk;
};

struct sectorstate {               // one sector of one image
    size_t first = 0, last = 0;    // its oldest and newest record
    std::set<uint32_t> known;      // checksums of what it may hold
    bool done = false;             // it already holds its first old bytes
};

std::string esc(const std::string &s) {
    std::vector<char> buf(s.size() * 4 + 1);
    host_escape(s.c_str(), buf.data(), buf.size());
    return buf.data();
}

const jfile *identity(const jcontents &j, const std::string &path) {
    const jfile *f = nullptr;
    for (const jfile &x : j.files)
        if (x.path == path) f = &x;
    return f;
}

int openimage(image &im, const jfile *id, std::string &why) {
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
    // What was opened, not what the path named a moment ago, must be the file written.
    if (fstat(fd, &st) != 0 ||
        (id && ((uint64_t)st.st_dev != id->dev || (uint64_t)st.st_ino != id->ino))) {
        close(fd);
        why = "it is not the file the journal was written for (it was replaced)";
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
    diskid what;
    identify(fd, 0, im.dk.length, 1, &what);
    if (what.kind == ID_CONTAINER && container_writes(what.opener)) {
        disk_close(im.dk);
        char e[256];
        if (container_open(im.dk, im.path.c_str(), what.opener, what.format, 1, e, sizeof e)) {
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

void line(FILE *out, const jsector &r, const char *result) {
    fprintf(out, "%s\t%u\t%llu\t%s\n", esc(r.path).c_str(), r.sector, (unsigned long long)r.offset, result);
}

}  // namespace

int host_undo(const char *jpath, FILE *out, FILE *err) { return host_undosince(jpath, 0, out, err); }

int host_undosince(const char *jpath, uint64_t from, FILE *out, FILE *err) {
    jcontents j;
    char why[256];
    std::string jshown = esc(jpath);
    // Only a whole journal is marked: a part of one leaves the records before it undone
    // by nobody.
    bool marks = from <= 8;
    int lr = journal_load(jpath, &j, why, sizeof why, from);
    if (lr) {
        fprintf(err, "vorbix: --undo %s: %s\n", jshown.c_str(), why);
        return lr == 1 ? EXIT_BADARGS : 2;
    }
    if (j.torn)
        fprintf(err, "vorbix: undo: the journal ends in a record cut short (%llu bytes): its write "
                     "never went out, it is left alone\n", (unsigned long long)j.torn);
    fputs("image\tsector\toffset\tresult\n", out);
    if (j.recs.empty()) {
        fprintf(err, "vorbix: undo: %s\n", j.undos ? "already undone" : "nothing to undo");
        return 0;
    }
    if (j.begun) fprintf(err, "vorbix: undo: an undo of this journal was cut short: it is finished now\n");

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
            if (openimage(im, identity(j, r.path), w)) {
                fprintf(err, "vorbix: undo: %s: %s; nothing was put back\n", esc(r.path).c_str(), w.c_str());
                closeall(imgs);
                return 2;
            }
            imgs.push_back(std::move(im));
            it = byname.emplace(r.path, imgs.size() - 1).first;
        }
        imgof[i] = it->second;
    }

    // Every sector's chain of records, in the order they were written.
    std::map<std::pair<size_t, uint64_t>, sectorstate> sectors;
    for (size_t i = 0; i < j.recs.size(); i++) {
        auto key = std::make_pair(imgof[i], j.recs[i].offset);
        auto [it, fresh] = sectors.try_emplace(key);
        if (fresh) {
            it->second.first = i;
            it->second.known.insert(j.recs[i].oldsum);
        }
        it->second.last = i;
        it->second.known.insert(j.recs[i].newsum);
    }

    // All checked before anything is written. A sector that is shorter than its record
    // (the image was cut) holds nothing the journal knows.
    std::vector<size_t> refused;           // newest record of each refused sector
    for (size_t k = j.recs.size(); k-- > 0;) {
        const jsector &r = j.recs[k];
        sectorstate &s = sectors[{imgof[k], r.offset}];
        if (s.last != k) continue;
        const jsector &first = j.recs[s.first];
        image &im = imgs[imgof[k]];
        if (r.offset > im.dk.length || r.secsize > im.dk.length - r.offset) {
            refused.push_back(k);
            continue;
        }
        std::vector<uint8_t> cur(r.secsize);
        if (disk_readback(im.dk, r.offset, r.secsize, cur.data()) != MEDIA_OK) {
            fprintf(err, "vorbix: undo: %s: sector %u cannot be read; nothing was put back\n",
                    esc(r.path).c_str(), r.sector);
            closeall(imgs);
            return 2;
        }
        if (cur == first.old) s.done = true;
        else if (!s.known.count(crc32(cur.data(), r.secsize))) refused.push_back(k);
    }
    if (!refused.empty()) {
        for (size_t k : refused) line(out, j.recs[k], "changed since the write");
        fprintf(err, "vorbix: undo: %zu sector%s changed since %s written; nothing was put back\n",
                refused.size(), refused.size() == 1 ? "" : "s", refused.size() == 1 ? "it was" : "they were");
        closeall(imgs);
        return 1;
    }

    // Recorded before the first write, so that a rerun knows it finishes an undo.
    if (marks && journal_markbegun(jpath) != MEDIA_OK) {
        fprintf(err, "vorbix: undo: the journal %s cannot be written; nothing was put back\n", jshown.c_str());
        closeall(imgs);
        return 2;
    }
    size_t putback = 0, already = 0;
    for (size_t k = j.recs.size(); k-- > 0;) {
        const jsector &r = j.recs[k];
        sectorstate &s = sectors[{imgof[k], r.offset}];
        if (s.last != k) continue;
        if (s.done) {
            line(out, r, "already as before");
            already++;
            continue;
        }
        const jsector &first = j.recs[s.first];
        image &im = imgs[imgof[k]];
        std::vector<uint8_t> cur(r.secsize);
        const char *fail = nullptr;
        if (disk_readback(im.dk, r.offset, r.secsize, cur.data()) != MEDIA_OK) fail = "cannot be read";
        else if (cur != first.old && !s.known.count(crc32(cur.data(), r.secsize)))
            fail = "was changed while the undo ran";
        else if (disk_write(im.dk, r.offset, r.secsize, first.old.data()) != MEDIA_OK) fail = "cannot be written";
        else if (disk_verify(im.dk, r.offset, r.secsize, first.old.data()) != MEDIA_OK)
            fail = "does not hold what was put back (write fault)";
        if (fail) {
            fprintf(err, "vorbix: undo: %s: sector %u %s; %zu sector write%s put back before it\n",
                    esc(r.path).c_str(), r.sector, fail, putback, putback == 1 ? " was" : "s were");
            closeall(imgs);
            return 2;
        }
        line(out, r, "put back");
        putback++;
    }
    closeall(imgs);
    fflush(out);
    if (marks && journal_markundone(jpath) != MEDIA_OK) {
        fprintf(err, "vorbix: undo: %zu sector writes put back, but the journal %s could not be "
                     "marked as undone\n", putback, jshown.c_str());
        return 2;
    }
    fprintf(err, "vorbix: undo: %zu sector write%s put back on %zu image%s", putback,
            putback == 1 ? "" : "s", imgs.size(), imgs.size() == 1 ? "" : "s");
    if (already) fprintf(err, ", %zu sector%s already as before", already, already == 1 ? "" : "s");
    fputs("\n", err);
    return 0;
}
