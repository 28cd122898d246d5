// Escaping for the host's messages: C0 controls, DEL, the C1 controls in their UTF-8 form
// and bytes that are not UTF-8 (a terminal in an 8-bit mode takes 0x9B for CSI) become
// \xHH; valid UTF-8 text passes as it is.
#include "platform/bios/hostmsg.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Length of the valid UTF-8 sequence at p that is no control, or 0.
size_t utf8len(const unsigned char *p) {
    unsigned char c = p[0];
    if (c >= 0x20 && c < 0x7F) return 1;
    if (c < 0xC2 || c > 0xF4) return 0;
    size_t n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // the second byte's range excludes overlong forms, surrogates and beyond U+10FFFF
    unsigned char lo = 0x80, hi = 0xBF;
    if (c == 0xC2) lo = 0xA0;             // U+0080..U+009F are the C1 controls
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    if (p[1] < lo || p[1] > hi) return 0;
    for (size_t i = 2; i < n; i++)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    return n;
}

}  // namespace

size_t host_escape(const char *text, char *out, size_t outlen) {
    if (!outlen) return 0;
    size_t n = 0;
    const unsigned char *p = (const unsigned char *)(text ? text : "");
    while (*p) {
        size_t k = utf8len(p);
        char esc[5];
        const char *from = (const char *)p;
        size_t len = k;
        if (!k) {
            std::snprintf(esc, sizeof esc, "\\x%02x", *p);
            from = esc;
            len = 4;
            k = 1;
        }
        if (n + len >= outlen) break;
        std::memcpy(out + n, from, len);
        n += len;
        p += k;
    }
    out[n] = 0;
    return n;
}

void host_message(const char *first, const char *second) {
    char msg[2048];
    size_t n = 0;
    std::memcpy(msg, "vorbix: ", 8);
    n = 8;
    n += host_escape(first, msg + n, sizeof msg - n - 1);
    if (second) {
        if (n + 2 < sizeof msg - 1) { std::memcpy(msg + n, ": ", 2); n += 2; }
        n += host_escape(second, msg + n, sizeof msg - n - 1);
    }
    msg[n++] = '\n';
    ssize_t w = write(2, msg, n);
    (void)w;
}
