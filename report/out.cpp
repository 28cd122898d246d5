// Report output: a buffer in front of DOS handle 1, fields escaped so that no byte of a
// disk reaches a terminal as a control, and a tab or newline never splits a record.
#include "report/out.h"
#include "platform/dos.h"
#include "platform/rtl.h"
#include <cstdarg>
#include <cstring>

namespace {

// Gathers report output in one static buffer and hands it to DOS in large writes. A record is made
// by outstart, then one call for each field, then outend; open puts the separator or JSON key
// before a field by the column counter, which outend sets back to zero. Messages and the progress
// line bypass the buffer and go straight to handle 2. The first failed write to standard output
// sets a flag that lasts until outreset, and later output is dropped.
enum { OUTBUF = 16384 };

struct {
    char buf[OUTBUF];
    uint32_t len;
    const char *const *cols;
    int ncols, col, json, failed;
    uint32_t records;
    int shown;                  // percentage on the progress line, -1 none
} o;

// DOS takes a 16-bit count, so long data goes in parts of at most 32768 bytes, and a short write
// resumes where it stopped. A write that succeeds with zero bytes done counts as a failure,
// otherwise the loop would never end.
int writeall(int handle, const char *p, uint32_t n)
{
    while (n) {
        uint16_t part = n > 0x8000 ? 0x8000 : (uint16_t)n, done = 0;
        if (dos_write(handle, p, part, &done) != 0 || done == 0) return -1;
        p += done;
        n -= done;
    }
    return 0;
}

}  // namespace

int outflush()
{
    if (!o.failed && o.len && writeall(1, o.buf, o.len) != 0) o.failed = 1;
    // Emptied even after a failure, so that callers can go on adding without overrunning the
    // buffer.
    o.len = 0;
    return o.failed ? -1 : 0;
}

int outfailed() { return o.failed; }

static void put(const char *p, uint32_t n)
{
    if (o.len + n > OUTBUF) outflush();
    // Too large for even an empty buffer: it is written directly, after the flush above, which
    // keeps the order.
    if (n > OUTBUF) {
        if (!o.failed && writeall(1, p, n) != 0) o.failed = 1;
        return;
    }
    memcpy(o.buf + o.len, p, n);
    o.len += n;
}

static void putc1(char c)
{
    if (o.len == OUTBUF) outflush();
    o.buf[o.len++] = c;
}

static void putnum(uint64_t v)
{
    char d[24];
    int n = 0;
    // The digits come out lowest first and are sent in reverse; the do loop gives 0 its one digit.
    do d[n++] = (char)('0' + v % 10); while (v /= 10);
    while (n) putc1(d[--n]);
}

void outreset()
{
    o.len = 0;
    o.cols = nullptr;
    o.ncols = o.col = o.json = o.failed = 0;
    o.records = 0;
    // Not zero, which progressend would take for a 0% line still to be cleared.
    o.shown = -1;
}

void outstart(const char *const *cols, int n, int json)
{
    o.cols = cols;
    o.ncols = n;
    o.col = 0;
    o.json = json;
    o.records = 0;
    if (json) return;
    for (int i = 0; i < n; i++) {
        if (i) putc1('\t');
        put(cols[i], (uint32_t)strlen(cols[i]));
    }
    putc1('\n');
}

// Before a field: the separator, and in JSON the key.
static void open()
{
    if (o.json) {
        putc1(o.col ? ',' : '{');
        putc1('"');
        const char *k = o.col < o.ncols ? o.cols[o.col] : "extra";
        put(k, (uint32_t)strlen(k));
        put("\":", 2);
    } else if (o.col) {
        putc1('\t');
    }
    o.col++;
}

void outnum(uint64_t v)
{
    open();
    putnum(v);
}

static void escaped(const char *s, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++) {
        uint8_t c = (uint8_t)s[i];
        if (c < 0x20 || c > 0x7E) {
            static const char hex[] = "0123456789ABCDEF";
            // In JSON the backslash of the escape is itself escaped: the text reads the same.
            if (o.json) putc1('\\');
            putc1('\\');
            putc1('x');
            putc1(hex[c >> 4]);
            putc1(hex[c & 15]);
        } else {
            if (o.json && (c == '"' || c == '\\')) putc1('\\');
            putc1((char)c);
        }
    }
}

void outtextn(const char *s, uint32_t n)
{
    open();
    if (o.json) putc1('"');
    escaped(s, n);
    if (o.json) putc1('"');
}

void outtext(const char *s) { outtextn(s, (uint32_t)strlen(s)); }

uint32_t utf8len(const uint8_t *s, uint32_t left)
{
    // The lead byte gives the length. For C2 A0, n is 2, the mask 0x1F leaves 2, and 2 << 6 | 0x20
    // makes U+00A0.
    uint32_t n = s[0] >= 0xF0 && s[0] < 0xF5 ? 4 : s[0] >= 0xE0 ? 3 : s[0] >= 0xC2 ? 2 : 0;
    if (s[0] >= 0xF5 || !n || n > left) return 0;
    uint32_t cp = s[0] & (0x7F >> n);
    for (uint32_t i = 1; i < n; i++) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (s[i] & 0x3F);
    }
    // The least code point for each length refuses overlong forms, and for two bytes also U+0080
    // to U+009F: C2 85 gives 0x85, below 0xA0, so 0.
    static const uint32_t least[] = {0, 0, 0xA0, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
    return n;
}

void outtextu(const char *s)
{
    const uint8_t *p = (const uint8_t *)s;
    uint32_t len = (uint32_t)strlen(s), from = 0;
    open();
    if (o.json) putc1('"');
    // Runs of other bytes go through the escapes of outtextn, without their own field.
    for (uint32_t i = 0; i <= len;) {
        uint32_t n = i < len ? utf8len(p + i, len - i) : 0;
        // The extra pass at i == len sends the last run of other bytes.
        if (n || i == len) {
            if (i > from) escaped(s + from, i - from);
            if (n) put(s + i, n);
            i += n ? n : 1;
            from = i;
        } else {
            i++;
        }
    }
    if (o.json) putc1('"');
}

void outnone()
{
    open();
    if (o.json) put("null", 4);
    else putc1('-');
}

void outend()
{
    if (o.json) putc1('}');
    putc1('\n');
    o.col = 0;
    o.records++;
}

uint32_t outrecords() { return o.records; }

void outline(const char *s)
{
    put(s, (uint32_t)strlen(s));
    putc1('\n');
}

void outmsg(const char *fmt, ...)
{
    char line[300];
    int n = rt_snprintf(line, sizeof line, "%s", "vorbix: ");
    va_list ap;
    va_start(ap, fmt);
    rt_vsnprintf(line + n, sizeof line - (size_t)n - 1, fmt, ap);
    va_end(ap);
    // The message may carry bytes of the disk: only printable ones go out.
    uint32_t k = 0;
    for (uint32_t i = 0; line[i]; i++)
        if ((uint8_t)line[i] >= 0x20 && (uint8_t)line[i] <= 0x7E) line[k++] = line[i];
    line[k++] = '\n';
    // The progress line is cleared and the buffered records sent first, so the message starts on a
    // clean line and follows them where both handles share a terminal.
    progressend();
    outflush();
    writeall(2, line, k);
}

void progress(const char *what, uint64_t done, uint64_t total)
{
    if (!total || !dos_isatty(2)) return;
    int pct = (int)(done * 100 / total);
    if (pct == o.shown) return;
    o.shown = pct;
    char line[80];
    int n = rt_snprintf(line, sizeof line, "\r%s %d%%", what, pct);
    writeall(2, line, (uint32_t)n);
}

void progressend()
{
    if (o.shown < 0) return;
    o.shown = -1;
    static const char blank[] = "\r                                        \r";
    writeall(2, blank, sizeof blank - 1);
}
