// The compare routines of find. Each candidate start is tried in increasing order; the
// scan for candidates runs on one byte of the pattern (the anchor) with memchr, so a
// sector without that byte costs one fast pass. The anchor is the pattern's byte seen
// least in the data being searched (findlearn counts samples of it), so that a text of
// letters in a disk of text stops memchr about as rarely as any other text; ignoring
// case, a letter counts as both its cases, which are scanned together. Before any
// sample is counted the anchor avoids the fill bytes that crowd most sectors (zeros,
// 0xF6, 0xFF, blanks) and, ignoring case, the letters.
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

static struct {
    uint32_t seen[256];         // bytes of the samples, by value
    uint32_t samples;           // bytes counted in all
    uint32_t generation;        // counts changed since an anchor was chosen
    const uint8_t *pat;         // the last pattern an anchor was chosen for
    uint16_t m;
    int nocase;
    uint32_t chosenat;
    uint16_t anchor;
} fs;

void findforget()
{
    memset(fs.seen, 0, sizeof fs.seen);
    fs.samples = 0;
    fs.generation++;
}

void findlearn(const uint8_t *data, uint32_t n)
{
    // Halved when they grow large, so the counts follow the data and never overflow.
    if (fs.samples > (1u << 30)) {
        for (uint32_t &s : fs.seen) s >>= 1;
        fs.samples >>= 1;
    }
    for (uint32_t i = 0; i < n; i++) fs.seen[data[i]]++;
    fs.samples += n;
    fs.generation++;
}

static inline int rank(uint8_t c, int nocase)
{
    if (nocase && isletter(c)) return 2;
    return c == 0x00 || c == 0xFF || c == 0xF6 || c == ' ';
}

// How often a candidate at byte c of the pattern is to be expected: its count in the
// samples (both cases of a letter when ignoring case), else the fill-byte rank.
static inline uint64_t cost(uint8_t c, int nocase)
{
    if (!fs.samples) return (uint64_t)rank(c, nocase);
    uint64_t n = fs.seen[c];
    if (nocase && isletter(c)) n = fs.seen[upper(c)] + fs.seen[upper(c) | 0x20];
    return n;
}

static uint16_t anchor(const uint8_t *pat, uint16_t m, int nocase)
{
    if (pat == fs.pat && m == fs.m && nocase == fs.nocase && fs.chosenat == fs.generation) return fs.anchor;
    uint16_t best = 0;
    uint64_t least = cost(pat[0], nocase);
    for (uint16_t i = 1; i < m && least; i++) {
        uint64_t c = cost(pat[i], nocase);
        if (c < least) best = i, least = c;
    }
    fs.pat = pat;
    fs.m = m;
    fs.nocase = nocase;
    fs.chosenat = fs.generation;
    fs.anchor = best;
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
