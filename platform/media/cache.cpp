// The read-ahead cache of image drives: windows of the image mapped read-only from the
// host's page cache. If another program shortens the image while a window is mapped,
// the host signals a bus error on the missing pages; the handler below puts zero pages
// there, and the read that met them fails with "sector not found" instead of ending
// the program. A read away from the windows (a directory cluster of a tree walk) is
// copied with one small read instead: a mapping made and dropped for it cost twice as
// much. Such a copy serves reads for a moment only, and a write drops it.
#include "platform/media/disk.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr uint64_t COPYWINDOW = 8 * 1024;       // bytes of a copied window
constexpr int64_t COPYLIFE = 10 * 1000 * 1000;  // ns a copy serves reads: another
                                                // program's write shows after that
struct window {
    uint32_t id = 0;               // disk id, 0 = unused
    uint64_t start = 0, len = 0;   // bytes [start, start + len) of the drive
    uint8_t *map = nullptr;        // the mapping; the drive's byte start is at map + delta
    size_t maplen = 0, delta = 0;  // maplen 0: a copy in own, not a mapping
    uint64_t used = 0;
    volatile sig_atomic_t broken = 0;   // the file shrank under the mapping
    uint8_t *own = nullptr;        // the buffer of copies, kept for the next one
    int64_t born = 0;              // when the copy was read
};

struct cachestate {
    window w[CACHE_WINDOWS];
    int last = -1;                 // window of the last hit
    uint64_t clock = 0;
    uint32_t nextid = 0;           // the disk and byte after the last window made,
    uint64_t nextstart = 0;        // for telling sequential misses
    uint64_t size = CACHE_MINWINDOW;    // size of the next sequential window
    bool handler = false;
    struct sigaction oldbus {};
    cachestats stats{};
};
cachestate cs;

void onbus(int sig, siginfo_t *info, void *ctx) {
    uint8_t *a = static_cast<uint8_t *>(info->si_addr);
    for (window &w : cs.w)
        if (w.map && a >= w.map && a < w.map + w.maplen) {
            mmap(w.map, w.maplen, PROT_READ, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            w.broken = 1;
            return;
        }
    // Not ours: give the fault back to whoever had it; the access faults again.
    if (cs.oldbus.sa_flags & SA_SIGINFO) {
        if (cs.oldbus.sa_sigaction) {
            cs.oldbus.sa_sigaction(sig, info, ctx);
            return;
        }
    }
    sigaction(SIGBUS, &cs.oldbus, nullptr);
}

void unmap(window &w) {
    if (w.map && w.maplen) munmap(w.map, w.maplen);
    uint8_t *own = w.own;
    w = window{};
    w.own = own;
}

int64_t nowns() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

// The slot for a new window: a free one, else the least recently used.
window &freeslot(int *index) {
    int v = 0;
    for (int i = 0; i < CACHE_WINDOWS; i++) {
        if (!cs.w[i].map) { v = i; break; }
        if (cs.w[i].used < cs.w[v].used) v = i;
    }
    unmap(cs.w[v]);
    *index = v;
    return cs.w[v];
}

// Window v now holds bytes [start, start + len) of dk: the rest of its record, and where
// the next sequential miss would begin. Returns v.
int placed(int v, const disk &dk, uint64_t start, uint64_t len) {
    window &w = cs.w[v];
    w.id = dk.id;
    w.start = start;
    w.len = len;
    w.used = ++cs.clock;
    cs.nextid = dk.id;
    cs.nextstart = start + len;
    cs.stats.misses++;
    cs.stats.bytesread += len;
    return v;
}

// Reads without the cache (a file that cannot be mapped). MEDIA_OK or a failure.
int plainread(disk &dk, uint64_t off, size_t n, uint8_t *out) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = pread(dk.fd, out + done, n - done, (off_t)(dk.base + off + done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return MEDIA_READFAULT;
        if (r == 0) return MEDIA_NOTFOUND;
        done += (size_t)r;
    }
    return MEDIA_OK;
}

// Maps the window that holds byte off of the drive. The window index, -1 when the file
// cannot be mapped, or -2 when the file no longer reaches off.
int makewindow(disk &dk, uint64_t off) {
    bool sequential = dk.id == cs.nextid && off >= cs.nextstart && off < cs.nextstart + cs.size;
    cs.size = sequential ? (cs.size * 2 > CACHE_WINDOW ? CACHE_WINDOW : cs.size * 2) : CACHE_MINWINDOW;
    uint64_t start = off / cs.size * cs.size;
    uint64_t len = dk.length - start < cs.size ? dk.length - start : cs.size;
    // Never map pages past the end of the file as it is now.
    struct stat st;
    if (fstat(dk.fd, &st) != 0) return -1;
    if (S_ISREG(st.st_mode)) {
        uint64_t have = (uint64_t)st.st_size > dk.base ? (uint64_t)st.st_size - dk.base : 0;
        if (have <= off) return -2;
        if (len > have - start) len = have - start;
    }
    int v;
    if (!sequential) {
        window &w = freeslot(&v);
        if (!w.own && !(w.own = static_cast<uint8_t *>(std::malloc(COPYWINDOW)))) return -1;
        uint64_t at = off / COPYWINDOW * COPYWINDOW, n = start + len - at;
        if (n > COPYWINDOW) n = COPYWINDOW;
        if (plainread(dk, at, (size_t)n, w.own) != MEDIA_OK) return -1;
        w.map = w.own;
        w.born = nowns();
        return placed(v, dk, at, n);
    }
    static const uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
    uint64_t fileoff = dk.base + start, mapoff = fileoff / page * page;
    size_t delta = (size_t)(fileoff - mapoff), maplen = (size_t)(delta + len);
    void *m = mmap(nullptr, maplen, PROT_READ, MAP_SHARED, dk.fd, (off_t)mapoff);
    if (m == MAP_FAILED) return -1;
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer may still mark these addresses as a freed heap block.
    __asan_unpoison_memory_region(m, maplen);
#endif
    if (!cs.handler) {
        struct sigaction sa {};
        sa.sa_sigaction = onbus;
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGBUS, &sa, &cs.oldbus);
        cs.handler = true;
    }
    window &w = freeslot(&v);
    w.map = static_cast<uint8_t *>(m);
    w.maplen = maplen;
    w.delta = delta;
    return placed(v, dk, start, len);
}

}  // namespace

int cache_read(disk &dk, uint64_t off, size_t n, void *buf) {
    uint8_t *out = static_cast<uint8_t *>(buf);
    while (n > 0) {
        int i = -1;
        if (cs.last >= 0) {
            const window &w = cs.w[cs.last];
            if (w.id == dk.id && off >= w.start && off < w.start + w.len) i = cs.last;
        }
        for (int k = 0; i < 0 && k < CACHE_WINDOWS; k++)
            if (cs.w[k].id == dk.id && off >= cs.w[k].start && off < cs.w[k].start + cs.w[k].len) i = k;
        if (i >= 0 && !cs.w[i].maplen && nowns() - cs.w[i].born > COPYLIFE) {
            unmap(cs.w[i]);                        // a copy too old to serve
            cs.last = i = -1;
        }
        if (i < 0) {
            i = makewindow(dk, off);
            if (i == -2) return MEDIA_NOTFOUND;
            if (i < 0) return plainread(dk, off, n, out);
        } else {
            cs.stats.hits++;
        }
        window &w = cs.w[i];
        if (cs.last != i) w.used = ++cs.clock;
        cs.last = i;
        uint64_t within = off - w.start;
        size_t part = w.len - within < n ? (size_t)(w.len - within) : n;
        std::memcpy(out, w.map + w.delta + within, part);
        if (w.broken) {
            unmap(w);
            cs.last = -1;
            return MEDIA_NOTFOUND;                 // the image is shorter than it was
        }
        out += part;
        off += part;
        n -= part;
    }
    return MEDIA_OK;
}

void cache_written() {
    for (window &w : cs.w)
        if (w.map && !w.maplen) unmap(w);
    cs.last = -1;
}

void cache_drop(uint32_t id) {
    for (window &w : cs.w)
        if (w.id == id) unmap(w);
    cs.last = -1;
    if (cs.nextid == id) cs.nextid = 0;
}

void cache_clear() {
    for (window &w : cs.w) unmap(w);
    cs.last = -1;
    cs.clock = 0;
    cs.nextid = 0;
    cs.size = CACHE_MINWINDOW;
    cs.stats = {};
}

cachestats cache_stats() { return cs.stats; }
