// E01 (EWF) images read through libewf: the segment files are found from the first one's
// name (disk.E01, disk.E02, ...) and the disk is the medium they hold, sector for sector.
// The back-end never writes: a forensic image stays as it was acquired.
#include "platform/media/container.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <libewf.h>
#include <string>
#include <unistd.h>
#include <vector>

struct ewfconn {
    libewf_handle_t *h = nullptr;
    int file = -1;                 // the first segment file, read-only: what the host calls it
    // Read-ahead: a few windows of the medium (the least recently used one goes), since
    // the library decompresses a chunk of sectors for every call that reaches into it.
    struct window {
        std::vector<uint8_t> bytes;
        uint64_t at = 0, len = 0, used = 0;
    } w[4];
    uint64_t clock = 0;
};

namespace {

constexpr size_t WINDOW = 1 << 20;

// The library's message, its first line, and the error freed.
void says(libewf_error_t **e, char *err, size_t errlen, const char *what) {
    char text[256] = "";
    if (*e) libewf_error_sprint(*e, text, sizeof text);
    text[strcspn(text, "\n")] = 0;
    snprintf(err, errlen, "%s%s%s", what, text[0] ? ": " : "", text);
    if (*e) libewf_error_free(e);
}

// Whether the segment file is the last of its set: its chain of sections (a 13-byte file
// header, then 76-byte section headers: a 16-byte type and the next one's offset, LE)
// ends in "done", where every other segment's ends in "next".
bool lastsegment(const char *name) {
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint64_t at = 13;
    bool done = false;
    for (int i = 0; i < 1 << 20; i++) {   // a bound for a chain that loops
        uint8_t h[24];
        if (pread(fd, h, sizeof h, (off_t)at) != (ssize_t)sizeof h) break;
        uint64_t next = 0;
        for (int k = 7; k >= 0; k--) next = next << 8 | h[16 + k];
        if (!memcmp(h, "done", 5) || !memcmp(h, "next", 5) || next <= at) {
            done = !memcmp(h, "done", 5);
            break;
        }
        at = next;
    }
    close(fd);
    return done;
}

int rawread(ewfconn *c, uint64_t at, size_t n, uint8_t *out) {
    while (n) {
        libewf_error_t *e = nullptr;
        ssize_t r = libewf_handle_read_random(c->h, out, n, (off64_t)at, &e);
        if (e) libewf_error_free(&e);
        if (r <= 0) return MEDIA_READFAULT;   // a chunk that fails its checksum, a segment missing
        out += r;
        at += (uint64_t)r;
        n -= (size_t)r;
    }
    return MEDIA_OK;
}

int eread(disk &dk, uint64_t at, size_t n, void *buf) {
    ewfconn *c = dk.ewf;
    uint8_t *out = static_cast<uint8_t *>(buf);
    if (n > WINDOW / 2) return rawread(c, at, n, out);
    ewfconn::window *w = nullptr;
    for (ewfconn::window &x : c->w)
        if (at >= x.at && at + n <= x.at + x.len) w = &x;
    if (!w) {
        w = &c->w[0];
        for (ewfconn::window &x : c->w)
            if (x.used < w->used) w = &x;
        uint64_t start, len;
        disk_window(at, n, dk.base + dk.length, WINDOW, &start, &len);
        w->bytes.resize(WINDOW);
        w->len = 0;
        if (int rc = rawread(c, start, (size_t)len, w->bytes.data())) return rc;
        w->at = start;
        w->len = len;
    }
    w->used = ++c->clock;
    std::memcpy(out, w->bytes.data() + (at - w->at), n);
    return MEDIA_OK;
}

int eput(disk &, uint64_t, size_t, const void *) { return MEDIA_WRITEPROT; }
int esync(disk &) { return MEDIA_OK; }

uint64_t esize(disk &dk) {
    size64_t s = 0;
    libewf_error_t *e = nullptr;
    if (libewf_handle_get_media_size(dk.ewf->h, &s, &e) != 1) s = 0;
    if (e) libewf_error_free(&e);
    return s;
}

uint32_t esecsize(disk &dk) {
    uint32_t b = 0;
    libewf_error_t *e = nullptr;
    if (libewf_handle_get_bytes_per_sector(dk.ewf->h, &b, &e) != 1 || b < 512) b = 512;
    if (e) libewf_error_free(&e);
    return b;
}

void shut(ewfconn *c) {
    libewf_error_t *e = nullptr;
    if (c->h) {
        libewf_handle_close(c->h, &e);
        if (e) libewf_error_free(&e);
        libewf_handle_free(&c->h, &e);
        if (e) libewf_error_free(&e);
    }
    if (c->file >= 0) close(c->file);
    delete c;
}

void eclose(disk &dk) {
    if (dk.ewf) shut(dk.ewf);
    dk.ewf = nullptr;
}

}  // namespace

extern const diskback ewf_back;
const diskback ewf_back = {"ewf", eread, eput, esync, esize, esecsize, eclose};

int ewf_hostfd(const disk &dk) { return dk.ewf ? dk.ewf->file : -1; }

int ewf_open(disk &dk, const char *path, char *err, size_t errlen) {
    // The segments by the first one's name; a file not named as a segment is taken alone.
    libewf_error_t *e = nullptr;
    char **names = nullptr;
    int n = 0;
    if (libewf_glob(path, strlen(path), LIBEWF_FORMAT_UNKNOWN, &names, &n, &e) != 1) {
        names = nullptr;
        n = 0;
    }
    if (e) libewf_error_free(&e);
    char *alone[] = {const_cast<char *>(path)};
    ewfconn *c = new ewfconn;
    int ok = libewf_handle_initialize(&c->h, &e) == 1 &&
             libewf_handle_open(c->h, n > 0 ? names : alone, n > 0 ? n : 1, LIBEWF_OPEN_READ, &e) == 1;
    std::string lastname = n > 0 ? names[n - 1] : path;
    if (names) {
        libewf_error_t *g = nullptr;
        libewf_glob_free(names, n, &g);
        if (g) libewf_error_free(&g);
    }
    if (!ok) {
        says(&e, err, errlen, "the EWF image cannot be opened");
        shut(c);
        return 1;
    }
    // The library takes a set whose last segments are missing and reads their sectors
    // as zeros: the last segment found must end the set.
    if (!lastsegment(lastname.c_str())) {
        snprintf(err, errlen, "the EWF image is incomplete: the segment files after %s are missing", lastname.c_str());
        shut(c);
        return 1;
    }
    c->file = open(path, O_RDONLY | O_CLOEXEC);
    dk.kind = DISK_EWF;
    dk.fd = -1;
    dk.ewf = c;
    dk.writable = 0;
    dk.base = 0;
    dk.length = esize(dk);
    dk.id = disk_newid();
    return 0;
}
