// Formatted output of the run-time library: the standard conversions, plus the far
// pointer %Fp (and %p) printed as SSSS:OOOO of the memory map, %Np as OOOO.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/rtl.h"

namespace {

// Output with a limit: n counts each character offered, stored or not, so it ends up as the length
// of the full text.
struct sink {
    char *buf;
    size_t size;
    size_t n = 0;
    void put(char c) {
        // One byte is kept back for the terminator: with size 4 only buf[0] to buf[2] are filled,
        // and with size 0 buf is not touched.
        if (n + 1 < size) buf[n] = c;
        n++;
    }
    void puts(const char *s, size_t len) { for (size_t i = 0; i < len; i++) put(s[i]); }
    void pad(char c, int count) { for (int i = 0; i < count; i++) put(c); }
};

// One parsed conversion. A prec of -1 means none was given, which differs from an explicit 0;
// width 0 means no padding.
struct convspec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0, prec = -1;
    char len = 0;        // 'H' hh, 'h', 'l', 'q' ll, 'j', 'z', 't', 'L'
};

// A field of text with width and left/right alignment.
void field(sink &o, const convspec &s, const char *text, size_t len) {
    // The width is a minimum: longer text is not cut.
    int padn = s.width > int(len) ? s.width - int(len) : 0;
    if (!s.left) o.pad(' ', padn);
    o.puts(text, len);
    if (s.left) o.pad(' ', padn);
}

// v is the magnitude and neg carries the sign, so one digit loop serves signed and unsigned
// values.
void integer(sink &o, const convspec &s, uintmax_t v, bool neg, int base, bool upper, bool issigned) {
    // Digits are collected lowest first and put out backwards; 64 bits in octal need 22 of them.
    char digits[72];
    int nd = 0;
    const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Zero with precision 0 prints no digit at all; otherwise the do loop gives zero its one
    // digit.
    if (!(v == 0 && s.prec == 0))
        do { digits[nd++] = set[v % base]; v /= base; } while (v);
    const char *prefix = "";
    if (issigned) prefix = neg ? "-" : s.plus ? "+" : s.space ? " " : "";
    int zeros = s.prec > nd ? s.prec - nd : 0;
    // The # flag makes octal start with 0, unless the precision already did: 8 gives 010, and zero
    // with precision 0 still gives 0.
    if (s.alt && base == 8 && zeros == 0 && (nd == 0 || digits[nd - 1] != '0')) zeros = 1;
    if (s.alt && base == 16 && nd && !(nd == 1 && digits[0] == '0'))
        prefix = upper ? "0X" : "0x";
    int plen = int(strlen(prefix));
    int total = plen + zeros + nd;
    int padn = s.width > total ? s.width - total : 0;
    // Zero padding goes between sign and digits, so it is turned into leading zeros: -42 with %05d
    // has total 3 and padn 2, giving -0042. A precision or left alignment switches it off.
    if (s.zero && !s.left && s.prec < 0) { zeros += padn; padn = 0; }
    if (!s.left) o.pad(' ', padn);
    o.puts(prefix, size_t(plen));
    o.pad('0', zeros);
    while (nd) o.put(digits[--nd]);
    if (s.left) o.pad(' ', padn);
}

void farptr(sink &o, const convspec &s, const void *p, bool nearp) {
    uint16_t seg, off;
    if (!p) {
        seg = off = 0;
    } else if (mem_inmap(p)) {
        seg = mem_seg(p);
        off = mem_off(p);
    } else {
        // A host pointer outside the map has no segment, so the low 32 bits are shown as two
        // halves; this is not an address in the map.
        uint32_t a = uint32_t(reinterpret_cast<uintptr_t>(p));
        seg = uint16_t(a >> 16);
        off = uint16_t(a);
    }
    char t[12];
    if (nearp) snprintf(t, sizeof t, "%04X", off);
    else snprintf(t, sizeof t, "%04X:%04X", seg, off);
    field(o, s, t, strlen(t));
}

// Rebuilds the conversion as a format string and leaves the digits to the host's snprintf. The
// list comes by pointer so that the argument taken here is also consumed for the caller.
void floating(sink &o, const convspec &s, char conv, va_list *ap) {
    std::string f = "%";
    if (s.left) f += '-';
    if (s.plus) f += '+';
    if (s.space) f += ' ';
    if (s.alt) f += '#';
    if (s.zero) f += '0';
    f += std::to_string(s.width);
    if (s.prec >= 0) { f += '.'; f += std::to_string(s.prec); }
    char tmp[128];
    int n;
    if (s.len == 'L') {
        long double d = va_arg(*ap, long double);
        f += 'L';
        f += conv;
        n = snprintf(tmp, sizeof tmp, f.c_str(), d);
        // Long results are formatted again at their exact size: 1e200 with %f takes 208
        // characters. The value is held in d because va_arg can fetch it only once.
        if (n >= int(sizeof tmp)) {
            std::vector<char> big(size_t(n) + 1);
            snprintf(big.data(), big.size(), f.c_str(), d);
            o.puts(big.data(), size_t(n));
            return;
        }
    } else {
        double d = va_arg(*ap, double);
        f += conv;
        n = snprintf(tmp, sizeof tmp, f.c_str(), d);
        if (n >= int(sizeof tmp)) {
            std::vector<char> big(size_t(n) + 1);
            snprintf(big.data(), big.size(), f.c_str(), d);
            o.puts(big.data(), size_t(n));
            return;
        }
    }
    if (n > 0) o.puts(tmp, size_t(n));
}

} // namespace

// Parses each conversion in the order flags, width, precision, F or N prefix, length, letter, and
// sends the result through the sink. Arguments must be fetched in that same order, a * width or
// precision before the value.
int rt_vsnprintf(char *buf, size_t size, const char *fmt, va_list ap0) {
    sink o{buf, size};
    va_list ap;
    // Works on a copy, which leaves the caller's list alone and gives floating() a real va_list to
    // point to.
    va_copy(ap, ap0);
    for (const char *p = fmt; *p; p++) {
        if (*p != '%') { o.put(*p); continue; }
        const char *start = p++;
        convspec s;
        for (;; p++) {
            if (*p == '-') s.left = true;
            else if (*p == '+') s.plus = true;
            else if (*p == ' ') s.space = true;
            else if (*p == '#') s.alt = true;
            else if (*p == '0') s.zero = true;
            else break;
        }
        if (*p == '*') {
            s.width = va_arg(ap, int);
            // A negative * width means left alignment: -6 becomes width 6 with the left flag.
            if (s.width < 0) { s.left = true; s.width = -s.width; }
            p++;
        } else {
            while (*p >= '0' && *p <= '9') s.width = s.width * 10 + (*p++ - '0');
        }
        if (*p == '.') {
            p++;
            s.prec = 0;
            if (*p == '*') { s.prec = va_arg(ap, int); if (s.prec < 0) s.prec = -1; p++; }
            else while (*p >= '0' && *p <= '9') s.prec = s.prec * 10 + (*p++ - '0');
        }
        bool farp = false, nearp = false;
        // F is also a floating conversion, so it counts as a prefix only when p or s follows; a
        // plain %F falls through to floating().
        if ((*p == 'F' || *p == 'N') && (p[1] == 'p' || p[1] == 's')) {
            farp = *p == 'F';
            nearp = *p == 'N';
            p++;
        }
        switch (*p) {
        // For a doubled letter the comma expression steps over the first one and the p++ after it
        // over the second.
        case 'h': s.len = p[1] == 'h' ? (p++, 'H') : 'h'; p++; break;
        case 'l': s.len = p[1] == 'l' ? (p++, 'q') : 'l'; p++; break;
        case 'j': case 'z': case 't': case 'L': s.len = *p++; break;
        default: break;
        }
        char c = *p;
        switch (c) {
        case 'd': case 'i': {
            intmax_t v;
            switch (s.len) {
            // Short types arrive promoted to int and are narrowed here: 300 with %hhd prints 44.
            case 'H': v = (signed char)va_arg(ap, int); break;
            case 'h': v = (short)va_arg(ap, int); break;
            case 'l': v = va_arg(ap, long); break;
            case 'q': v = va_arg(ap, long long); break;
            case 'j': v = va_arg(ap, intmax_t); break;
            case 'z': v = va_arg(ap, ptrdiff_t); break;
            case 't': v = va_arg(ap, ptrdiff_t); break;
            default: v = va_arg(ap, int); break;
            }
            // Negated as unsigned, because the lowest intmax_t has no positive counterpart and -v
            // would overflow.
            uintmax_t mag = v < 0 ? uintmax_t(0) - uintmax_t(v) : uintmax_t(v);
            integer(o, s, mag, v < 0, 10, false, true);
            break;
        }
        case 'u': case 'o': case 'x': case 'X': {
            uintmax_t v;
            switch (s.len) {
            case 'H': v = (unsigned char)va_arg(ap, unsigned); break;
            case 'h': v = (unsigned short)va_arg(ap, unsigned); break;
            case 'l': v = va_arg(ap, unsigned long); break;
            case 'q': v = va_arg(ap, unsigned long long); break;
            case 'j': v = va_arg(ap, uintmax_t); break;
            case 'z': v = va_arg(ap, size_t); break;
            case 't': v = uintmax_t(va_arg(ap, ptrdiff_t)); break;
            default: v = va_arg(ap, unsigned); break;
            }
            integer(o, s, v, false, c == 'u' ? 10 : c == 'o' ? 8 : 16, c == 'X', false);
            break;
        }
        case 'c': {
            char ch = char(va_arg(ap, int));
            field(o, s, &ch, 1);
            break;
        }
        case 's': {
            const char *str = va_arg(ap, const char *);
            if (!str) str = "(null)";
            // With a precision no byte beyond it is read, so the text then needs no terminator.
            size_t len = s.prec >= 0 ? strnlen(str, size_t(s.prec)) : strlen(str);
            field(o, s, str, len);
            break;
        }
        case 'p':
            farptr(o, s, va_arg(ap, void *), nearp && !farp);
            break;
        case 'n': {
            void *dst = va_arg(ap, void *);
            // The count stored includes characters that did not fit the buffer.
            if (s.len == 'H') *static_cast<signed char *>(dst) = (signed char)o.n;
            else if (s.len == 'h') *static_cast<short *>(dst) = short(o.n);
            else if (s.len == 'l') *static_cast<long *>(dst) = long(o.n);
            else if (s.len == 'q') *static_cast<long long *>(dst) = (long long)o.n;
            else *static_cast<int *>(dst) = int(o.n);
            break;
        }
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
            floating(o, s, c, &ap);
            break;
        case '%':
            o.put('%');
            break;
        default:
            // Not a conversion: the text stands as written.
            for (const char *q = start; q <= p && *q; q++) o.put(*q);
            // At the end of the format p steps back, so that the loop's p++ lands on the
            // terminator again and not past it.
            if (!*p) p--;
            break;
        }
    }
    va_end(ap);
    // The terminator follows the text, or takes the last byte when the text was cut; size 0 writes
    // nothing.
    if (size) buf[o.n < size ? o.n : size - 1] = 0;
    // The full length, so a result of size or more tells the caller that the text was cut.
    return int(o.n);
}

int rt_snprintf(char *buf, size_t size, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = rt_vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    return n;
}
