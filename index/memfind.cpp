// The compare routines of find. Each candidate start is tried in increasing order; the
// scan for candidates runs on one byte of the pattern (the anchor) with memchr, so a
// sector without that byte costs one fast pass. The anchor avoids the fill bytes that
// crowd most sectors (zeros, 0xF6, 0xFF, blanks) and, ignoring case, the letters, which
// would need two scans.
#include "index/find.h"
#include <cstring>

static inline uint8_t upper(uint8_t c)
{
    return (uint8_t)(c - ((uint8_t)(c - 'a') < 26 ? 0x20 : 0));
}

static inline int isletter(uint8_t c)
{
    return (uint8_t)(upper(c) - 'A') < 26;
}

static inline int rank(uint8_t c, int nocase)
{
    if (nocase && isletter(c)) return 2;
    return c == 0x00 || c == 0xFF || c == 0xF6 || c == ' ';
}

static inline uint16_t anchor(const uint8_t *pat, uint16_t m, int nocase)
{
    if (rank(pat[0], nocase) == 0) return 0;
    uint16_t best = 0;
    for (uint16_t i = 0; i < m; i++) {
        if (rank(pat[i], nocase) < rank(pat[best], nocase)) best = i;
        if (rank(pat[best], nocase) == 0) break;
    }
    return best;
}

static int equali(const uint8_t *a, const uint8_t *b, uint16_t m)
{
    for (uint16_t i = 0; i < m; i++)
        if (a[i] != b[i] && upper(a[i]) != upper(b[i])) return 0;
    return 1;
}

int memfind(const uint8_t *block, const uint8_t *pat, uint16_t len, uint16_t patlen)
{
    if (patlen == 0 || patlen > len) return -1;
    uint16_t k = anchor(pat, patlen, 0);
    size_t span = (size_t)len - patlen + 1;     // candidate starts 0 .. len - patlen
    const uint8_t *base = block + k;
    size_t i = 0;
    while (i < span) {
        const uint8_t *s = (const uint8_t *)memchr(base + i, pat[k], span - i);
        if (!s) return -1;
        size_t at = (size_t)(s - base);
        if (memcmp(block + at, pat, patlen) == 0) return (int)at;
        i = at + 1;
    }
    return -1;
}

int memfindi(const uint8_t *block, const uint8_t *pat, uint16_t len, uint16_t patlen)
{
    if (patlen == 0 || patlen > len) return -1;
    uint16_t k = anchor(pat, patlen, 1);
    size_t span = (size_t)len - patlen + 1;
    const uint8_t *base = block + k, *end = base + span;
    uint8_t a = upper(pat[k]), b = isletter(a) ? (uint8_t)(a | 0x20) : a;
    // The next place of each case of the anchor (end: none), looked for again only
    // once the scan has passed it.
    const uint8_t *na = nullptr, *nb = nullptr;
    size_t i = 0;
    while (i < span) {
        const uint8_t *from = base + i;
        if (!na || na < from) {
            na = (const uint8_t *)memchr(from, a, span - i);
            if (!na) na = end;
        }
        if (a == b) {
            nb = na;
        } else if (!nb || nb < from) {
            nb = (const uint8_t *)memchr(from, b, span - i);
            if (!nb) nb = end;
        }
        const uint8_t *s = na < nb ? na : nb;
        if (s == end) return -1;
        size_t at = (size_t)(s - base);
        if (equali(block + at, pat, patlen)) return (int)at;
        i = at + 1;
    }
    return -1;
}
