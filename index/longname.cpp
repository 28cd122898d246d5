// The long-name decoder.
#include "index/longname.h"
#include "index/direntry.h"
#include "diskio/ondisk.h"
#include <cstring>

namespace {

// Where the 13 characters of a piece lie in its 32 bytes.
constexpr uint8_t unitat[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
enum { LN_LAST = 0x40, LN_SEQ = 0x1F, LN_SUM = 13 };

// The characters of code page 437 from 0x80 up: how a short name holds a character
// beyond ASCII.
constexpr uint16_t cp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The byte of code page 437 that holds character u, 0 when none does.
uint8_t in437(uint32_t u)
{
    if (u < 0x80) return (uint8_t)u;
    for (int i = 0; i < 128; i++)
        if (cp437[i] == u) return (uint8_t)(0x80 + i);
    return 0;
}

void put8(char *dest, size_t *n, uint32_t cp)
{
    if (cp < 0x80) {
        dest[(*n)++] = (char)cp;
    } else if (cp < 0x800) {
        dest[(*n)++] = (char)(0xC0 | cp >> 6);
        dest[(*n)++] = (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        dest[(*n)++] = (char)(0xE0 | cp >> 12);
        dest[(*n)++] = (char)(0x80 | (cp >> 6 & 0x3F));
        dest[(*n)++] = (char)(0x80 | (cp & 0x3F));
    } else {
        dest[(*n)++] = (char)(0xF0 | cp >> 18);
        dest[(*n)++] = (char)(0x80 | (cp >> 12 & 0x3F));
        dest[(*n)++] = (char)(0x80 | (cp >> 6 & 0x3F));
        dest[(*n)++] = (char)(0x80 | (cp & 0x3F));
    }
}

// The run's characters in UTF-8, up to the NUL that ends them; a surrogate without its
// pair becomes U+FFFD. The first character in *lead (0 for none).
void utf8(const longrun &r, char *dest, uint32_t *lead)
{
    size_t n = 0;
    int count = r.pieces * 13;
    *lead = 0;
    for (int i = 0; i < count && n + 4 < LN_TEXTMAX; i++) {
        uint32_t u = r.units[i];
        if (u == 0) break;
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < count && r.units[i + 1] >= 0xDC00 && r.units[i + 1] < 0xE000) {
            u = 0x10000 + ((u - 0xD800) << 10) + (r.units[i + 1] - 0xDC00);
            i++;
        } else if (u >= 0xD800 && u < 0xE000) {
            u = 0xFFFD;
        }
        if (!*lead) *lead = u;
        put8(dest, &n, u);
    }
    dest[n] = 0;
}

// The pieces lie last first: piece k of the disk's order holds characters of sequence
// number pieces - k.
void take(longrun &r, const uint8_t *raw, int k)
{
    uint16_t *u = r.units + 13 * k;
    for (int i = 0; i < 13; i++) u[i] = le16(raw + unitat[i]);
}

// The pieces in the order of their characters.
void inorder(longrun &r)
{
    for (int a = 0, b = r.pieces - 1; a < b; a++, b--)
        for (int i = 0; i < 13; i++) {
            uint16_t t = r.units[13 * a + i];
            r.units[13 * a + i] = r.units[13 * b + i];
            r.units[13 * b + i] = t;
        }
}

int drop(longrun &r, int why, uint32_t *sec, uint16_t *off)
{
    int live = r.pieces && !r.deleted;
    *sec = r.sec;
    *off = r.off;
    longreset(&r);
    return live ? why : LR_NONE;
}

void begin(longrun &r, const uint8_t *raw, int deleted, uint32_t sec, uint16_t off)
{
    longreset(&r);
    r.deleted = deleted;
    r.sum = raw[LN_SUM];
    r.sec = sec;
    r.off = off;
}

}  // namespace

void longreset(longrun *r)
{
    r->pieces = r->next = r->deleted = r->skipping = 0;
}

uint8_t shortsum(const uint8_t *n)
{
    uint8_t s = 0;
    for (int i = 0; i < 11; i++) s = (uint8_t)(((s & 1) << 7) + (s >> 1) + n[i]);
    return s;
}

int longentry(longrun *r, const uint8_t *raw, const direntry *d, uint32_t sec, uint16_t off, char *name,
              uint8_t *first, uint32_t *dropsec, uint16_t *dropoff)
{
    if (name) name[0] = 0;
    if (first) *first = 0;
    if (d->kind == DK_LONGNAME) {
        if (d->deleted) {
            // A deleted piece ends a live run, and a deleted run goes on while the
            // checksum stays the same.
            int rc = LR_NONE;
            if (r->pieces && (!r->deleted || r->sum != raw[LN_SUM] || r->pieces == LN_PIECES)) {
                rc = drop(*r, LR_ORPHAN, dropsec, dropoff);
            }
            if (!r->pieces) begin(*r, raw, 1, sec, off);
            take(*r, raw, r->pieces++);
            return rc;
        }
        int seq = raw[0] & LN_SEQ;
        if (raw[0] & LN_LAST) {
            int rc = r->pieces ? drop(*r, LR_ORPHAN, dropsec, dropoff) : LR_NONE;
            begin(*r, raw, 0, sec, off);
            if (seq < 1 || seq > LN_PIECES) {
                r->skipping = 1;
                if (rc) return rc;
                *dropsec = sec;
                *dropoff = off;
                return LR_SEQUENCE;
            }
            r->next = seq - 1;
            take(*r, raw, r->pieces++);
            return rc;
        }
        if (r->skipping) return LR_NONE;
        if (!r->pieces || r->deleted) {
            // A piece in the middle with nothing before it.
            int rc = r->pieces ? drop(*r, LR_ORPHAN, dropsec, dropoff) : LR_NONE;
            begin(*r, raw, 0, sec, off);
            r->skipping = 1;
            if (rc == LR_NONE) {
                *dropsec = sec;
                *dropoff = off;
            }
            return LR_ORPHAN;
        }
        if (seq != r->next || r->sum != raw[LN_SUM]) {
            *dropsec = r->sec;
            *dropoff = r->off;
            r->pieces = 0;
            r->skipping = 1;
            return seq != r->next ? LR_SEQUENCE : LR_CHECKSUM;
        }
        r->next--;
        take(*r, raw, r->pieces++);
        return LR_NONE;
    }
    // Any other entry ends the run: a short one may take it.
    bool isshort = d->kind == DK_FILE || d->kind == DK_DIR;
    if (r->skipping) {
        longreset(r);
        return LR_NONE;
    }
    if (!r->pieces) return LR_NONE;
    if (!isshort || d->deleted != r->deleted) return drop(*r, LR_ORPHAN, dropsec, dropoff);
    if (!r->deleted && r->next != 0) return drop(*r, LR_SEQUENCE, dropsec, dropoff);
    inorder(*r);
    char text[LN_TEXTMAX];
    uint32_t lead;
    utf8(*r, text, &lead);
    uint8_t n11[11];
    memcpy(n11, raw, 11);
    if (r->deleted) {
        // The first character DOS overwrote: the long name's own, as a short name holds
        // it (letters in upper case: Latin-1's small ones lie 0x20 above their
        // capitals), or the '_' that stands for one a short name cannot hold.
        uint32_t up = (lead >= 'a' && lead <= 'z') || (lead >= 0xE0 && lead <= 0xFE && lead != 0xF7) ? lead - 32 : lead;
        uint8_t tries[3] = {in437(up), in437(lead), '_'};
        int found = 0;
        for (uint8_t c : tries) {
            if (c <= 0x20 || c == 0x7F || c == DE_DELETED || strchr("\"*+,./:;<=>?[\\]|", c)) continue;
            n11[0] = c;
            if (shortsum(n11) == r->sum) {
                found = c;
                break;
            }
        }
        longreset(r);
        if (!found) return LR_NONE;
        if (first) *first = (uint8_t)found;
    } else {
        int fits = shortsum(n11) == r->sum;
        if (!fits) return drop(*r, LR_CHECKSUM, dropsec, dropoff);
        longreset(r);
    }
    if (name) strcpy(name, text);
    return LR_NONE;
}

size_t shortutf8(const char *name, char *dest)
{
    size_t n = 0;
    for (size_t i = 0; i < 12 && name[i]; i++) {
        uint8_t c = (uint8_t)name[i];
        put8(dest, &n, c < 0x80 ? c : cp437[c - 0x80]);
    }
    dest[n] = 0;
    return n;
}
