// VORBIX.SAV: a header line, then the drive, the sector, the tags and the find text as
// raw little-endian bytes, written and read as a DOS text stream (LF stored as CR LF).
#include "config/savestate.h"
#include "config/settings.h"
#include "console/console.h"
#include "diskio/diskinfo.h"
#include "main/state.h"
#include "platform/dos.h"
#include "platform/rtl.h"
#include "platform/version.h"
#include <cstring>

const char statedate[] = __DATE__;

namespace {

enum { HEADLEN = 100, FINDBYTES = FINDTEXTLEN - 1 };

const char headfmt[] = "; VORBIX.SAV %s %s\n";
const char headmark[] = "; VORBIX.SAV ";

// The four items as they are stored; numbers are kept here in host form.
struct staterec {
    uint16_t drive;
    uint32_t sector;
    uint32_t tags[NTAGS];
    char find[FINDBYTES];
};

struct stateitem {
    uint16_t size;          // bytes in the file
    uint16_t width;         // 1 raw bytes, 2 or 4 little-endian numbers
    void *addr;             // null ends the table
};

// size, width, address
staterec rec;
const stateitem items[] = {
    {2, 2, &rec.drive},
    {4, 4, &rec.sector},
    {4 * NTAGS, 4, rec.tags},
    {FINDBYTES, 1, rec.find},
    {0, 0, nullptr},
};
static_assert(sizeof items / sizeof items[0] == 5);
static_assert(2 + 4 + 4 * NTAGS + FINDBYTES == STATEBYTES);

void encode(uint8_t *out, const stateitem &it)
{
    const uint8_t *raw = (const uint8_t *)it.addr;
    for (int i = 0; i < it.size; i += it.width) {
        uint32_t v = it.width == 2 ? *(const uint16_t *)(raw + i)
                   : it.width == 4 ? *(const uint32_t *)(raw + i) : raw[i];
        for (int b = 0; b < it.width; b++) out[i + b] = (uint8_t)(v >> (8 * b));
    }
}

void decode(const uint8_t *in, const stateitem &it)
{
    uint8_t *raw = (uint8_t *)it.addr;
    for (int i = 0; i < it.size; i += it.width) {
        uint32_t v = 0;
        for (int b = it.width - 1; b >= 0; b--) v = v << 8 | in[i + b];
        if (it.width == 2) *(uint16_t *)(raw + i) = (uint16_t)v;
        else if (it.width == 4) *(uint32_t *)(raw + i) = v;
        else raw[i] = (uint8_t)v;
    }
}

// "path: text" on the standard error stream.
void report(const char *path, const char *text)
{
    rt_fprintf(rt_stderr, "%s: %s\n", path, text);
}

}  // namespace

int savestate(const char *path)
{
    rtfile *f = rt_fopen(path, "w");
    if (!f) {
        report(path, rt_strerror(rt_errno));
        return 0;
    }
    rec.drive = (uint16_t)diskinfo.drive;
    rec.sector = sector;
    memcpy(rec.tags, tags, sizeof rec.tags);
    memcpy(rec.find, findtext, sizeof rec.find);
    int ok = rt_fprintf(f, headfmt, vx_version, statedate) > 0;
    for (const stateitem *it = items; ok && it->addr; it++) {
        uint8_t bytes[STATEBYTES];
        encode(bytes, *it);
        ok = rt_fwrite(bytes, 1, it->size, f) == it->size;
    }
    // A save that did not reach the disk whole is no save (a full disk, say).
    if (rt_fclose(f) != 0) ok = 0;
    if (!ok) report(path, rt_strerror(rt_errno));
    return ok;
}

// The rest of the file holds nothing but CR, LF and blanks: what a text editor may add
// after the data.
static int onlyblanks(rtfile *f)
{
    int c;
    while ((c = rt_fgetc(f)) == '\r' || c == '\n' || c == ' ') {}
    return c < 0;
}

// The header and the 109 bytes, nothing less and nothing more but CR, LF and blanks;
// 0 when the file is not a saved state (reported), or cannot be opened (reported
// unless it does not exist).
static int readrec(const char *path, char *head)
{
    rtfile *f = rt_fopen(path, "r");
    if (!f) {
        // A state never saved is no error: no file, or no directory for it yet.
        if (rt_errno != DOSERR_NOFILE && rt_errno != DOSERR_NOPATH)
            report(path, rt_strerror(rt_errno));
        return 0;
    }
    uint8_t data[STATEBYTES];
    size_t got = 0;
    int whole = 0, marked = 0;
    if (rt_fgets(head, HEADLEN, f)) {
        size_t n = strlen(head);
        marked = strncmp(head, headmark, sizeof headmark - 1) == 0;
        if (marked && head[n - 1] == '\n') {
            got = rt_fread(data, 1, sizeof data, f);
            whole = got == sizeof data && onlyblanks(f);
        }
    }
    int err = rt_ferror(f), ended = rt_feof(f);
    rt_fclose(f);
    if (err) {
        report(path, rt_strerror(rt_errno));
        return 0;
    }
    if (!whole) {
        report(path, marked && ended ? "saved state cut short" : "not a saved state");
        return 0;
    }
    const uint8_t *p = data;
    for (const stateitem *it = items; it->addr; p += it->size, it++)
        decode(p, *it);
    if (rec.drive < 1 || rec.drive > NDRIVETAB - 1) {
        report(path, "not a saved state");
        return 0;
    }
    return 1;
}

// Bytes of the find text as it can be shown and typed again: escapes for the bytes
// that are not printable, at most size - 1 characters.
void findshow(char *dst, size_t size, const char *src, size_t len)
{
    static const char hex[] = "0123456789ABCDEF";
    size_t k = 0;
    for (size_t i = 0; i < len; i++) {
        uint8_t c = (uint8_t)src[i];
        char e[5];
        size_t n;
        if (c == '\\') { e[0] = e[1] = '\\'; n = 2; }
        else if (c >= 0x20 && c < 0x7F) { e[0] = (char)c; n = 1; }
        else { e[0] = '\\'; e[1] = 'x'; e[2] = hex[c >> 4]; e[3] = hex[c & 15]; n = 4; }
        if (k + n > size - 1) break;
        memcpy(dst + k, e, n);
        k += n;
    }
    dst[k] = 0;
}

static void showrec(const char *head)
{
    int radix = settings[ST_RADIX].value;
    cprint("\n%s", head);
    cprint("\ndisk: %c:", rec.drive + 0x40);
    cprint("\nsector: %lu", (unsigned long)rec.sector);
    cprint("\ntagged: ");
    for (int t = 1; t < NTAGS; t++) {
        char digits[33];
        int n = 0;
        uint32_t v = rec.tags[t], r = radix < 2 || radix > 36 ? 10 : (uint32_t)radix;
        do {
            uint32_t d = v % r;
            digits[n++] = (char)(d < 10 ? '0' + d : 'a' + d - 10);
            v /= r;
        } while (v);
        char num[33];
        for (int i = 0; i < n; i++) num[i] = digits[n - 1 - i];
        num[n] = 0;
        cprint("%d:%s ", t, num);
    }
    char shown[FINDTEXTLEN];
    findshow(shown, sizeof shown, rec.find, strnlen(rec.find, sizeof rec.find));
    cprint("\nfind: %s", shown);
    cputc('\n');
}

int loadstate(const char *path, int mode)
{
    char head[HEADLEN];
    if (!readrec(path, head)) return 0;
    if (mode == 1) {
        showrec(head);
        return 1;
    }
    diskinfo.drive = rec.drive;
    sector = rec.sector;
    memcpy(tags, rec.tags, sizeof tags);
    memcpy(findtext, rec.find, sizeof rec.find);
    findtext[FINDBYTES] = 0;
    // The restored text is ready for the next find, as if typed there: Enter alone
    // repeats it.
    findlen = (uint16_t)strlen(findtext);
    findshow(findshown, sizeof findshown, findtext, findlen);
    return 1;
}
