// Streams of the run-time library over DOS handles. Text streams write LF as CR LF and
// read CR LF as LF; no other byte changes (a lone CR and 0x1A are data). Each stream
// writes through a buffer of its own size (the files' is large, so that a byte put is a
// store and a DOS write carries many sectors), flushed when full, on a seek, a read,
// fflush and close; a binary write larger than the buffer goes to DOS in one piece.
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/hooks.h"
#include "platform/rtl.h"

enum { RT_BUFSIZE = 512, RT_FILEBUF = 32768, RT_NFILES = 20 };
// The most one DOS write takes: 127 sectors of 512 bytes.
constexpr uint16_t RT_BIGWRITE = 65024;

struct rtfile {
    rtputview put{};                  // room, text, wlen, wbuf: the inline put's view
    int inuse = 0;
    int handle = -1;
    int rd = 0, wr = 0, append = 0, unbuf = 0;
    int eof = 0, err = 0;
    int push = -1;                    // a byte read ahead by the CR LF test
    int rpos = 0, rlen = 0;
    int wsize = 0;                    // bytes of the write buffer
    uint8_t rbuf[RT_BUFSIZE] = {};
};
static_assert(std::is_standard_layout_v<rtfile>, "rt_fputc reads the first member");
// put.room, the bytes rt_fputc may store without a look at the rest, is never more than
// the buffer has room for, and 0 while bytes are read ahead or the stream is unbuffered.

static uint8_t g_outbuf[RT_BUFSIZE], g_errbuf[RT_BUFSIZE];
static uint8_t g_filebufs[RT_NFILES][RT_FILEBUF];

// The standard streams are ready before any constructor runs: text, unbuffered.
static rtfile g_out{.put = {0, 1, 0, g_outbuf}, .inuse = 1, .handle = 1, .wr = 1, .unbuf = 1, .wsize = RT_BUFSIZE};
static rtfile g_err{.put = {0, 1, 0, g_errbuf}, .inuse = 1, .handle = 2, .wr = 1, .unbuf = 1, .wsize = RT_BUFSIZE};
static rtfile g_pool[RT_NFILES];
rtfile *rt_stdout = &g_out;
rtfile *rt_stderr = &g_err;

static void stdsetup() {
    g_out = rtfile{.put = {0, 1, 0, g_outbuf}, .inuse = 1, .handle = 1, .wr = 1, .unbuf = 1, .wsize = RT_BUFSIZE};
    g_err = rtfile{.put = {0, 1, 0, g_errbuf}, .inuse = 1, .handle = 2, .wr = 1, .unbuf = 1, .wsize = RT_BUFSIZE};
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

// n bytes to the handle in one DOS write (at the end of the file in append mode).
static int writeout(rtfile *f, const uint8_t *p, uint16_t n) {
    if (f->append) dos_seek(f->handle, SEEK_FROMEND, 0, nullptr);
    uint16_t done = 0;
    int e = dos_write(f->handle, p, n, &done);
    int short_ = !e && done < n;
    if (e || short_) {
        if (short_) rt_errno = DOSERR_DISKFULL;
        f->err = 1;
        return -1;
    }
    return 0;
}

static int flushw(rtfile *f) {
    if (f->put.wlen == 0) return 0;
    int n = f->put.wlen;
    f->put.wlen = 0;
    return writeout(f, f->put.wbuf, uint16_t(n));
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
    f->put.room = 0;
    if (f->push >= 0) { int c = f->push; f->push = -1; return c; }
    if (f->rpos < f->rlen) return f->rbuf[f->rpos++];
    if (f->put.wlen && flushw(f)) return -1;
    uint16_t done = 0;
    if (dos_read(f->handle, f->rbuf, RT_BUFSIZE, &done)) { f->err = 1; return -1; }
    f->rpos = 0;
    f->rlen = done;
    if (done == 0) return -1;
    return f->rbuf[f->rpos++];
}

static int getone(rtfile *f) {
    int c = rawget(f);
    if (c == '\r' && f->put.text) {
        int n = rawget(f);
        if (n == '\n') return '\n';
        if (n >= 0) f->push = n;
    }
    if (c < 0 && !f->err) f->eof = 1;
    return c;
}

static int putraw(rtfile *f, uint8_t c) {
    if (f->rlen || f->push >= 0) dropread(f);
    f->put.wbuf[f->put.wlen++] = c;
    if (f->put.wlen == f->wsize) return flushw(f);
    return 0;
}

// A binary write: into the buffer, or past it when it would only be filled and emptied.
// The bytes taken.
static size_t putbinary(rtfile *f, const uint8_t *p, size_t total) {
    if (f->rlen || f->push >= 0) dropread(f);
    size_t i = 0;
    while (i < total) {
        size_t left = total - i;
        if (f->put.wlen == 0 && left >= size_t(f->wsize)) {
            uint16_t n = left < RT_BIGWRITE ? uint16_t(left) : RT_BIGWRITE;
            if (writeout(f, p + i, n)) break;
            i += n;
            continue;
        }
        size_t room = size_t(f->wsize - f->put.wlen), k = left < room ? left : room;
        memcpy(f->put.wbuf + f->put.wlen, p + i, k);
        f->put.wlen += int(k);
        i += k;
        if (f->put.wlen == f->wsize && flushw(f)) break;
    }
    return i;
}

static int putone(rtfile *f, uint8_t c) {
    if (c == '\n' && f->put.text && putraw(f, '\r')) return -1;
    return putraw(f, c);
}

rtfile *rt_fopen(const char *path, const char *mode) {
    if (!path || !mode || !strchr("rwa", mode[0])) { rt_errno = DOSERR_FUNCTION; return nullptr; }
    rtfile *f = nullptr;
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
        if (e == DOSERR_NOFILE) e = dos_create(path, 0, &h);
        break;
    }
    if (e) { rt_errno = e; return nullptr; }
    *f = rtfile{};
    f->inuse = 1;
    f->handle = h;
    f->put.text = strchr(mode, 'b') == nullptr;
    f->rd = mode[0] == 'r' || plus;
    f->wr = mode[0] != 'r' || plus;
    f->append = mode[0] == 'a';
    f->wsize = RT_FILEBUF;
    f->put.wbuf = g_filebufs[f - g_pool];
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
    if (!f->put.text) {
        i = putbinary(f, p, total);
    } else {
        for (; i < total; i++)
            if (putone(f, p[i])) break;
    }
    if (f->unbuf && i == total && flushw(f)) return 0;
    f->put.room = f->unbuf ? 0 : f->wsize - 1 - f->put.wlen;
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

int rt_fputslow(int ch, rtfile *f) {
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
    return long(pos) - (f->rlen - f->rpos) - (f->push >= 0) + f->put.wlen;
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
    f->put.room = 0;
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
