// Streams of the run-time library over DOS handles. Text streams write LF as CR LF and
// read CR LF as LF; no other byte changes (a lone CR and 0x1A are data).
#include <cstring>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/hooks.h"
#include "platform/rtl.h"

// Moves bytes between callers and DOS handles through one read and one write buffer per stream.
// Reads climb from rawget, which refills, to getone, which folds CR LF; writes go from putone
// through putraw to flushw. Both directions share the handle's position, so pending output is
// written before a refill, and unread input is given back before a write or a seek. Failures set
// err, and running out of input sets eof.
enum { RT_BUFSIZE = 512, RT_NFILES = 20, DOSERR_DISKFULL = 39 };

// Unread and unwritten bytes are not held at the same time. wlen stays below RT_BUFSIZE between
// calls, because putraw flushes a full buffer, and rpos never passes rlen.
struct rtfile {
    int inuse = 0;
    int handle = -1;
    int text = 1, rd = 0, wr = 0, append = 0, unbuf = 0;
    int eof = 0, err = 0;
    int push = -1;                    // a byte read ahead by the CR LF test
    int rpos = 0, rlen = 0;
    int wlen = 0;
    uint8_t rbuf[RT_BUFSIZE] = {};
    uint8_t wbuf[RT_BUFSIZE] = {};
};

// The standard streams are ready before any constructor runs: text, unbuffered.
static rtfile g_out{.inuse = 1, .handle = 1, .wr = 1, .unbuf = 1};
static rtfile g_err{.inuse = 1, .handle = 2, .wr = 1, .unbuf = 1};
static rtfile g_pool[RT_NFILES];
rtfile *rt_stdout = &g_out;
rtfile *rt_stderr = &g_err;

// Repeats the static initialisers, which run just once, so that a reset gets the same two streams
// back.
static void stdsetup() {
    g_out = rtfile{.inuse = 1, .handle = 1, .wr = 1, .unbuf = 1};
    g_err = rtfile{.inuse = 1, .handle = 2, .wr = 1, .unbuf = 1};
}

// Buffered output is dropped unwritten, and no handle is closed here.
static void streams_reset() {
    for (rtfile &f : g_pool) f = rtfile{};
    stdsetup();
}

static void flushstd() {
    rt_fflush(rt_stdout);
    rt_fflush(rt_stderr);
}

// Told by DOS of a reset and of a child about to run.
[[maybe_unused]] static const int hooked = (dos_hooks = doshooks{streams_reset, flushstd}, 0);

// wlen is cleared even when the write fails, so the same bytes are not tried twice; the caller
// sees -1 and err stays set.
static int flushw(rtfile *f) {
    if (f->wlen == 0) return 0;
    // Append output goes to the end of the file even after a seek or a read has moved the handle.
    if (f->append) dos_seek(f->handle, SEEK_FROMEND, 0, nullptr);
    uint16_t done = 0;
    int e = dos_write(f->handle, f->wbuf, uint16_t(f->wlen), &done);
    // DOS reports a full disk as a successful write of fewer bytes: 200 of 512 done becomes error
    // 39.
    int short_ = !e && done < f->wlen;
    f->wlen = 0;
    if (e || short_) {
        if (short_) rt_errno = DOSERR_DISKFULL;
        f->err = 1;
        return -1;
    }
    return 0;
}

// Gives back what was read ahead, so the handle's position is the stream's.
static void dropread(rtfile *f) {
    // With 512 bytes read, 100 taken and the last of those pushed back, 512 - 100 + 1 = 413 bytes
    // are given back.
    int ahead = f->rlen - f->rpos + (f->push >= 0);
    if (ahead) dos_seek(f->handle, SEEK_FROMCUR, -ahead, nullptr);
    f->rlen = f->rpos = 0;
    f->push = -1;
}

static int rawget(rtfile *f) {
    if (f->push >= 0) { int c = f->push; f->push = -1; return c; }
    if (f->rpos < f->rlen) return f->rbuf[f->rpos++];
    // Pending output belongs before the bytes about to be read, so it must move the handle first.
    if (f->wlen && flushw(f)) return -1;
    uint16_t done = 0;
    if (dos_read(f->handle, f->rbuf, RT_BUFSIZE, &done)) { f->err = 1; return -1; }
    f->rpos = 0;
    f->rlen = done;
    if (done == 0) return -1;
    return f->rbuf[f->rpos++];
}

// CR CR LF gives CR and then LF: the second CR waits in push, and the next call pairs it with the
// LF.
static int getone(rtfile *f) {
    int c = rawget(f);
    if (c == '\r' && f->text) {
        int n = rawget(f);
        if (n == '\n') return '\n';
        // push is free here, since rawget empties it first. A CR that ends the input is returned
        // as it is, and the next call sets eof.
        if (n >= 0) f->push = n;
    }
    if (c < 0 && !f->err) f->eof = 1;
    return c;
}

static int putraw(rtfile *f, uint8_t c) {
    if (f->rlen || f->push >= 0) dropread(f);
    f->wbuf[f->wlen++] = c;
    if (f->wlen == RT_BUFSIZE) return flushw(f);
    return 0;
}

static int putone(rtfile *f, uint8_t c) {
    if (c == '\n' && f->text && putraw(f, '\r')) return -1;
    return putraw(f, c);
}

rtfile *rt_fopen(const char *path, const char *mode) {
    if (!path || !mode || !strchr("rwa", mode[0])) { rt_errno = DOSERR_FUNCTION; return nullptr; }
    rtfile *f = nullptr;
    // A slot is found before DOS is asked, so no handle is opened that would have no stream to
    // hold it.
    for (rtfile &p : g_pool)
        if (!p.inuse) { f = &p; break; }
    if (!f) { rt_errno = DOSERR_NOHANDLES; return nullptr; }
    int plus = strchr(mode, '+') != nullptr;
    int h = -1, e;
    switch (mode[0]) {
    case 'r':
        e = dos_open(path, plus ? OPEN_RDWR : OPEN_READ, &h);
        break;
    case 'w':
        e = dos_create(path, 0, &h);
        break;
    default:
        e = dos_open(path, plus ? OPEN_RDWR : OPEN_WRITE, &h);
        // Only a missing file is created; another open error goes back to the caller.
        if (e == DOSERR_NOFILE) e = dos_create(path, 0, &h);
        break;
    }
    if (e) { rt_errno = e; return nullptr; }
    *f = rtfile{};
    f->inuse = 1;
    f->handle = h;
    f->text = strchr(mode, 'b') == nullptr;
    f->rd = mode[0] == 'r' || plus;
    f->wr = mode[0] != 'r' || plus;
    f->append = mode[0] == 'a';
    return f;
}

int rt_fclose(rtfile *f) {
    if (!f || !f->inuse) return -1;
    int rc = flushw(f);
    // The standard streams are flushed but stay open, and their handles are left to DOS.
    if (f == rt_stdout || f == rt_stderr) return rc;
    if (dos_close(f->handle)) rc = -1;
    *f = rtfile{};
    return rc;
}

size_t rt_fread(void *buf, size_t size, size_t n, rtfile *f) {
    if (!f || !f->inuse || !f->rd || size == 0) return 0;
    uint8_t *p = static_cast<uint8_t *>(buf);
    size_t want = size * n, got = 0;
    while (got < want) {
        int c = getone(f);
        if (c < 0) break;
        p[got++] = uint8_t(c);
    }
    // Whole items count: 10 bytes read with size 4 return 2, though the last 2 bytes are in buf as
    // well.
    return got / size;
}

size_t rt_fwrite(const void *buf, size_t size, size_t n, rtfile *f) {
    if (!f || !f->inuse || !f->wr || size == 0) return 0;
    const uint8_t *p = static_cast<const uint8_t *>(buf);
    size_t total = size * n, i = 0;
    for (; i < total; i++)
        if (putone(f, p[i])) break;
    // An unbuffered stream is flushed once per call, not once per byte.
    if (f->unbuf && i == total && flushw(f)) return 0;
    return i / size;
}

char *rt_fgets(char *buf, int size, rtfile *f) {
    if (!f || !f->inuse || !f->rd || size <= 0) return nullptr;
    int k = 0;
    // One place is kept for the terminator: size 4 on "abcdef" gives "abc". The LF, when met,
    // stays in the text.
    while (k < size - 1) {
        int c = getone(f);
        if (c < 0) break;
        buf[k++] = char(c);
        if (c == '\n') break;
    }
    buf[k] = 0;
    return k ? buf : nullptr;
}

int rt_fputs(const char *s, rtfile *f) {
    size_t n = strlen(s);
    return rt_fwrite(s, 1, n, f) == n ? 0 : -1;
}

int rt_fputc(int ch, rtfile *f) {
    // Cut to a byte, so writing -1 returns 255 and cannot be taken for the failure value.
    uint8_t c = uint8_t(ch);
    return rt_fwrite(&c, 1, 1, f) == 1 ? c : -1;
}

int rt_fgetc(rtfile *f) {
    if (!f || !f->inuse || !f->rd) return -1;
    return getone(f);
}

int rt_feof(rtfile *f) { return f && f->eof; }
int rt_ferror(rtfile *f) { return f && f->err; }

int rt_fflush(rtfile *f) {
    if (!f) {
        int rc = 0;
        for (rtfile &p : g_pool) if (p.inuse && flushw(&p)) rc = -1;
        if (flushw(&g_out) || flushw(&g_err)) rc = -1;
        return rc;
    }
    return f->inuse ? flushw(f) : -1;
}

long rt_ftell(rtfile *f) {
    if (!f || !f->inuse) return -1;
    uint32_t pos;
    if (dos_seek(f->handle, SEEK_FROMCUR, 0, &pos)) return -1;
    // A handle at 512 with 412 bytes unread gives 100. Positions count bytes of the file, so a CR
    // LF is two even in a text stream.
    return long(pos) - (f->rlen - f->rpos) - (f->push >= 0) + f->wlen;
}

int rt_fseek(rtfile *f, long off, int whence) {
    if (!f || !f->inuse) return -1;
    if (flushw(f)) return -1;
    // Must come before the seek, or an offset from the current position would count from the end
    // of the read-ahead.
    dropread(f);
    if (dos_seek(f->handle, whence, int32_t(off), nullptr)) return -1;
    f->eof = 0;
    return 0;
}

void rt_setunbuffered(rtfile *f) {
    if (!f || !f->inuse) return;
    flushw(f);
    f->unbuf = 1;
}

int rt_vfprintf(rtfile *f, const char *fmt, va_list ap) {
    char small[512];
    va_list ap2;
    // The first formatting pass uses up ap, so the second needs its own copy.
    va_copy(ap2, ap);
    int n = rt_vsnprintf(small, sizeof small, fmt, ap);
    const char *text = small;
    std::vector<char> big;
    // n excludes the terminator: 511 characters still fit in small, 512 need the second pass.
    if (n >= int(sizeof small)) {
        big.resize(size_t(n) + 1);
        rt_vsnprintf(big.data(), big.size(), fmt, ap2);
        text = big.data();
    }
    va_end(ap2);
    if (n < 0) return -1;
    return rt_fwrite(text, 1, size_t(n), f) == size_t(n) ? n : -1;
}

int rt_fprintf(rtfile *f, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = rt_vfprintf(f, fmt, ap);
    va_end(ap);
    return n;
}

int rt_vprintf(const char *fmt, va_list ap) { return rt_vfprintf(rt_stdout, fmt, ap); }

int rt_printf(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = rt_vfprintf(rt_stdout, fmt, ap);
    va_end(ap);
    return n;
}

int rt_putchar(int ch) { return rt_fputc(ch, rt_stdout); }
