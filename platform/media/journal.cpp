// The write journal: records appended and synced before each write, read back for the undo.
#include "platform/media/journal.h"
#include "platform/media/endian.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The state of the one journal a process keeps at a time. journal_use sets the path, the first
// journal_add opens the file, and journal_reset closes it and empties the state. Each write
// appends its sectors' old bytes with checksums of old and new, synced before MEDIA_OK is
// returned. journal_load and the mark functions work by path instead, without this state.
struct journalstate {
    std::string path;              // "" when no journal is kept
    int fd = -1;                   // opened at the first write
    std::set<std::string> named;   // images whose FILE record this session has written
    bool makedir = false;          // its directory is made (0700) at the first write
};
journalstate js;

uint32_t crctable[256];
bool crcready = false;

// The table for the bit-reversed CRC-32 polynomial, one entry per byte value. Entry 128, for one,
// is shifted down to 1 in seven steps, and the eighth makes it 0xEDB88320.
void crcinit() {
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crctable[i] = c;
    }
    crcready = true;
}

int writeall(int fd, const uint8_t *p, size_t n) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. A return
    // of 0 counts as failure, or the loop might never end.
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return 1;
        p += w;
        n -= (size_t)w;
    }
    return 0;
}

// The directory that holds path, synced so that a new file's name is on the medium too.
void syncdir(const std::string &path) {
    size_t slash = path.rfind('/');
    // "j" gives ".", "/j" gives "/" and "/a/j" gives "/a".
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// A file that holds nothing or starts with the signature: 0; else 1 with the reason.
int isjournal(int fd, char *err, size_t errlen) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        snprintf(err, errlen, "%s", strerror(errno));
        return 1;
    }
    if (!S_ISREG(st.st_mode)) {
        snprintf(err, errlen, "not a regular file");
        return 1;
    }
    // An empty file passes because openjournal writes the signature into it.
    if (st.st_size == 0) return 0;
    char sig[8];
    if (pread(fd, sig, 8, 0) != 8 || std::memcmp(sig, JOURNAL_SIGNATURE, 8) != 0) {
        snprintf(err, errlen, "not a write journal (it is left as it is)");
        return 1;
    }
    return 0;
}

// Every missing directory above path, made for the user alone.
void makedirs(const std::string &path) {
    // The search starts at 1 to skip the root's slash: "/a/b/j" makes "/a", then "/a/b", and
    // leaves "j" to open. Any failure but EEXIST ends it quietly; the open that follows then
    // fails.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return;
}

// Opens the journal for appending, with the signature written when it is new. The lock
// held until the end tells a listing that the session still writes to it.
int openjournal() {
    if (js.makedir) makedirs(js.path);
    int fd = open(js.path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, js.makedir ? 0600 : 0644);
    if (fd < 0) return 1;
    // LOCK_NB keeps a write from waiting here on another holder. The lock lasts until the
    // descriptor is closed.
    flock(fd, LOCK_EX | LOCK_NB);
    char err[80];
    struct stat st;
    if (isjournal(fd, err, sizeof err) || fstat(fd, &st) != 0) {
        close(fd);
        return 1;
    }
    // A record cut short by an earlier end is no write: gone before this session appends,
    // or it would stand in the middle of the journal as damage.
    jcontents was;
    char lerr[80];
    if (st.st_size > 0 && journal_load(js.path.c_str(), &was, lerr, sizeof lerr) == 0 && was.torn &&
        ftruncate(fd, st.st_size - (off_t)was.torn) != 0) {
        close(fd);
        return 1;
    }
    // The size is the one from before any cut, so only a file that was empty gets a signature. It
    // is synced before the directory, so that a name on the medium leads to a valid journal.
    if (st.st_size == 0) {
        if (writeall(fd, (const uint8_t *)JOURNAL_SIGNATURE, 8) || fdatasync(fd) != 0) {
            close(fd);
            return 1;
        }
        syncdir(js.path);
    }
    // Set only when all has worked: after a failure js.fd stays -1 and the next journal_add tries
    // the open again.
    js.fd = fd;
    return 0;
}

// One record in out: the head, the path, the old bytes, the checksum.
void makerecord(std::vector<uint8_t> &out, const char *kind, const char *image, uint64_t offset,
                uint32_t sector, uint32_t secsize, const uint8_t *old, uint32_t newsum,
                uint32_t oldsum = 0) {
    size_t pathlen = image ? std::strlen(image) : 0;
    // The record goes behind what out already holds, so that several can be written in one append.
    // A 10-byte path and a 512-byte sector take JOURNAL_HEAD + 526 bytes, the last 4 being the
    // checksum.
    size_t start = out.size(), len = JOURNAL_HEAD + pathlen + secsize + 4;
    out.resize(start + len);
    uint8_t *r = out.data() + start;
    std::memcpy(r, kind, 4);
    put32(r + 4, (uint32_t)len);
    put32(r + 8, (uint32_t)offset);
    put32(r + 12, (uint32_t)(offset >> 32));
    put32(r + 16, sector);
    put32(r + 20, secsize);
    // With no old bytes to sum, the field is free for the caller's value; a FILE record keeps half
    // of its device number there.
    put32(r + 24, secsize ? crc32(old, secsize) : oldsum);
    put32(r + 28, newsum);
    put16(r + 32, (uint32_t)pathlen);
    put16(r + 34, 0);
    if (pathlen) std::memcpy(r + JOURNAL_HEAD, image, pathlen);
    if (secsize) std::memcpy(r + JOURNAL_HEAD + pathlen, old, secsize);
    // Covers everything before it, the length included, so journal_load can tell a whole record
    // from a partly written one.
    put32(r + len - 4, crc32(r, len - 4));
}

}  // namespace

// The inversion on entry and exit lets a sum be continued: pass the result for the earlier bytes
// as crc.
uint32_t crc32(const void *p, size_t n, uint32_t crc) {
    if (!crcready) crcinit();
    const uint8_t *b = static_cast<const uint8_t *>(p);
    crc = ~crc;
    for (size_t i = 0; i < n; i++) crc = crctable[(crc ^ b[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Tests a path without creating or changing anything. A missing file is accepted when its
// directory can be written; any other failure to open is reported.
int journal_check(const char *path, char *err, size_t errlen) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        int rc = isjournal(fd, err, errlen);
        close(fd);
        if (rc == 0 && access(path, W_OK) != 0) {
            snprintf(err, errlen, "%s", strerror(errno));
            rc = 1;
        }
        return rc;
    }
    if (errno != ENOENT) {
        snprintf(err, errlen, "%s", strerror(errno));
        return 1;
    }
    std::string p(path);
    size_t slash = p.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    if (access(dir.c_str(), W_OK) != 0) {
        snprintf(err, errlen, "cannot be created: %s", strerror(errno));
        return 1;
    }
    return 0;
}

// Closes the journal in use before taking the new path; a null path leaves journaling off. No file
// is touched until the first journal_add.
void journal_use(const char *path, bool makedir) {
    journal_reset();
    if (path) js.path = path;
    js.makedir = makedir;
}

int journal_active() { return !js.path.empty(); }

// Must succeed before the sectors are overwritten: old is what the undo puts back, while of now
// only the checksum is kept. With no journal set it returns MEDIA_OK and records nothing.
int journal_add(const char *image, int fd, uint64_t offset, uint32_t sector, uint32_t secsize,
                uint32_t count, const void *old, const void *now) {
    if (js.path.empty()) return MEDIA_OK;
    if (js.fd < 0 && openjournal()) return MEDIA_GENERAL;
    // journal_load applies the same limits, so a record beyond them would be read back as damage.
    if (secsize == 0 || secsize > JOURNAL_MAXSECTOR || std::strlen(image) > JOURNAL_MAXPATH)
        return MEDIA_GENERAL;
    const uint8_t *o = static_cast<const uint8_t *>(old), *w = static_cast<const uint8_t *>(now);
    std::vector<uint8_t> recs;
    bool naming = !js.named.count(image);
    if (naming) {
        struct stat st;
        if (fstat(fd, &st) != 0) return MEDIA_GENERAL;
        // The inode travels in the offset field and the device number in the two checksum fields:
        // 0x100000002 puts 1 in newsum and 2 in oldsum. journal_load joins them again.
        uint64_t dev = (uint64_t)st.st_dev;
        makerecord(recs, "FILE", image, (uint64_t)st.st_ino, 0, 0, nullptr, (uint32_t)(dev >> 32),
                   (uint32_t)dev);
    }
    // One record per sector: offset 1024, sector 2, 512-byte sectors and a count of 3 give offsets
    // 1024, 1536 and 2048 for sectors 2, 3 and 4.
    for (uint32_t i = 0; i < count; i++)
        makerecord(recs, "SECT", image, offset + (uint64_t)i * secsize, sector + i, secsize,
                   o + (size_t)i * secsize, crc32(w + (size_t)i * secsize, secsize));
    // One append for the whole write, then synced: the write may go out only after this.
    if (writeall(js.fd, recs.data(), recs.size()) || fdatasync(js.fd) != 0) return MEDIA_GENERAL;
    // Noted only after the sync, so that a failed append has the FILE record written again next
    // time.
    if (naming) js.named.insert(image);
    return MEDIA_OK;
}

void journal_reset() {
    if (js.fd >= 0) close(js.fd);
    js = journalstate{};
}

// Returns 0 when read, 1 when the file cannot be read or is no journal, and 2 on damage, with out
// holding what came before it. from is a byte position where a record starts; marks and records
// before it are not seen.
int journal_load(const char *path, jcontents *out, char *err, size_t errlen, uint64_t from) {
    *out = jcontents{};
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        snprintf(err, errlen, "%s", strerror(errno));
        return 1;
    }
    std::vector<uint8_t> f;
    uint8_t buf[65536];
    for (;;) {
        ssize_t r = read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            snprintf(err, errlen, "%s", strerror(errno));
            close(fd);
            return 1;
        }
        if (r == 0) break;
        f.insert(f.end(), buf, buf + r);
    }
    close(fd);
    // Created, and ended before its signature was all written: a journal of nothing.
    if (f.size() < 8 && (f.empty() || std::memcmp(f.data(), JOURNAL_SIGNATURE, f.size()) == 0)) return 0;
    if (f.size() < 8 || std::memcmp(f.data(), JOURNAL_SIGNATURE, 8) != 0) {
        snprintf(err, errlen, "not a write journal");
        return 1;
    }
    // A from within the signature or past the end falls back to 8, the first record; one equal to
    // the file's size reads nothing.
    size_t p = from > 8 && from <= f.size() ? (size_t)from : 8;
    while (p < f.size()) {
        size_t left = f.size() - p;
        const uint8_t *r = f.data() + p;
        uint32_t len = left >= 8 ? get32(r + 4) : 0;
        bool sect = left >= 4 && std::memcmp(r, "SECT", 4) == 0;
        bool undo = left >= 4 && std::memcmp(r, "UNDO", 4) == 0;
        bool begin = left >= 4 && std::memcmp(r, "UBEG", 4) == 0;
        bool file = left >= 4 && std::memcmp(r, "FILE", 4) == 0;
        bool mark = undo || begin;
        // Guards the field reads and the checksum below: they stay inside the buffer and len - 4
        // cannot wrap.
        bool fits = len >= JOURNAL_HEAD + 4 && len <= left;
        uint32_t pathlen = fits ? get16(r + 32) : 0, secsize = fits ? get32(r + 20) : 0;
        bool ok = (sect || mark || file) && fits && crc32(r, len - 4) == get32(r + len - 4) &&
                  pathlen <= JOURNAL_MAXPATH && secsize <= JOURNAL_MAXSECTOR &&
                  JOURNAL_HEAD + (size_t)pathlen + secsize + 4 == len &&
                  (mark || (file && secsize == 0 && pathlen > 0) || (sect && secsize > 0 && pathlen > 0));
        if (!ok) {
            // The last record, cut short or never synced (its bytes may read as zeros),
            // is a write that did not go out. Anything else is damage.
            bool zeros = true;
            for (size_t i = p; i < f.size() && zeros; i++) zeros = f[i] == 0;
            bool plausible = len >= JOURNAL_HEAD + 4 &&
                             len <= JOURNAL_HEAD + JOURNAL_MAXPATH + JOURNAL_MAXSECTOR + 4;
            // With 300 bytes left, a failing record that claims 574 is a torn tail, but one that
            // claims 200 has more behind it and is damage.
            bool last = left < 8 || zeros || (plausible && len >= left);
            if (!last) {
                snprintf(err, errlen, "damaged record at byte %zu", p);
                return 2;
            }
            // Counts the bytes from the bad record to the end, which openjournal cuts off before
            // it appends.
            out->torn = left;
            break;
        }
        if (undo) {
            // What came before the mark has been put back, so it is dropped; images and written
            // still count it.
            out->recs.clear();
            out->files.clear();
            out->begun = false;
            out->undos++;
        } else if (begin) {
            // Stays set until an UNDO record follows, so true at the end means an undo that was
            // started and not marked finished.
            out->begun = true;
        } else if (file) {
            jfile fr;
            fr.path.assign((const char *)r + JOURNAL_HEAD, pathlen);
            fr.ino = get32(r + 8) | (uint64_t)get32(r + 12) << 32;
            fr.dev = get32(r + 24) | (uint64_t)get32(r + 28) << 32;
            out->files.push_back(fr);
        } else {
            jsector s;
            s.path.assign((const char *)r + JOURNAL_HEAD, pathlen);
            s.offset = get32(r + 8) | (uint64_t)get32(r + 12) << 32;
            s.sector = get32(r + 16);
            s.secsize = secsize;
            s.oldsum = get32(r + 24);
            s.newsum = get32(r + 28);
            s.old.assign(r + JOURNAL_HEAD + pathlen, r + JOURNAL_HEAD + pathlen + secsize);
            if (crc32(s.old.data(), secsize) != s.oldsum) {
                snprintf(err, errlen, "damaged record at byte %zu", p);
                return 2;
            }
            out->written++;
            bool known = false;
            // Keeps each image once, in the order of first appearance.
            for (const std::string &im : out->images) known = known || im == s.path;
            if (!known) out->images.push_back(s.path);
            out->recs.push_back(std::move(s));
        }
        p += len;
    }
    return 0;
}

namespace {

// Without O_CREAT a missing journal is a failure, not a new file. The mark has no path and no old
// bytes, so it is exactly JOURNAL_HEAD + 4 long, the size journal_undone looks for.
int appendmark(const char *path, const char *kind) {
    int fd = open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return MEDIA_GENERAL;
    std::vector<uint8_t> rec;
    makerecord(rec, kind, nullptr, 0, 0, 0, nullptr, 0);
    int rc = writeall(fd, rec.data(), rec.size()) || fdatasync(fd) != 0 ? MEDIA_GENERAL : MEDIA_OK;
    close(fd);
    return rc;
}

}  // namespace

int journal_markundone(const char *path) { return appendmark(path, "UNDO"); }

// Belongs before the first sector is put back, as UNDO belongs after the last: a load in between
// then finds begun set.
int journal_markbegun(const char *path) { return appendmark(path, "UBEG"); }

// Reads only the file's tail, so a record appended after the UNDO mark makes the answer 0 again. A
// file that cannot be opened or read also gives 0.
int journal_undone(const char *path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    uint8_t r[JOURNAL_HEAD + 4];
    bool undone = fstat(fd, &st) == 0 && st.st_size >= (off_t)(8 + sizeof r) &&
                  pread(fd, r, sizeof r, st.st_size - (off_t)sizeof r) == (ssize_t)sizeof r &&
                  std::memcmp(r, "UNDO", 4) == 0 && get32(r + 4) == sizeof r &&
                  crc32(r, sizeof r - 4) == get32(r + sizeof r - 4);
    close(fd);
    return undone;
}
