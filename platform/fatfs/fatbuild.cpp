// FAT12/FAT16 builder over a byte buffer.
#include "platform/fatfs/fatbuild.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

void put16(uint8_t *p, uint32_t x) { p[0] = (uint8_t)x; p[1] = (uint8_t)(x >> 8); }
void put32(uint8_t *p, uint32_t x) { put16(p, x); put16(p + 2, x >> 16); }
uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t *p) { return le16(p) | (uint32_t)le16(p + 2) << 16; }

// Prints a message and waits for a key, then tries the next boot device.
const uint8_t loader[] = {
    0xFA, 0x31, 0xC0, 0x8E, 0xD8, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0xFB,  // cli; ds=ss=0; sp=7C00
    0xBE, 0x00, 0x00,                                                  // mov si, message
    0xAC, 0x84, 0xC0, 0x74, 0x09,                                      // lodsb; test; jz done
    0xB4, 0x0E, 0xBB, 0x07, 0x00, 0xCD, 0x10, 0xEB, 0xF2,              // teletype; loop
    0x31, 0xC0, 0xCD, 0x16, 0xCD, 0x19,                                // key; int 19h
};
const char notboot[] = "\r\nThis disk is not bootable. Press a key to try the next one.\r\n";

void calc(fatvol &v) {
    const fatlayout &l = v.l;
    uint32_t rootsecs = (l.rootents * 32u + l.secsize - 1) / l.secsize;
    v.rootsec = l.res + (uint32_t)l.nfats * l.fatsecs;
    v.datasec = v.rootsec + rootsecs;
    v.clusters = v.datasec < l.nsectors ? (l.nsectors - v.datasec) / l.spc : 0;
    v.fatbits = v.clusters < 4085 ? 12 : 16;
    v.nextfree = 2;
}

// "readme.txt" -> "README  TXT"; false for a name that is not a valid 8.3 name.
bool name83(const std::string &s, uint8_t out[11]) {
    std::memset(out, ' ', 11);
    size_t dot = s.find('.');
    std::string base = s.substr(0, dot), ext = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos)
        return false;
    auto ok = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
               std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
    };
    for (size_t i = 0; i < base.size(); i++) {
        if (!ok(base[i])) return false;
        out[i] = (uint8_t)std::toupper((unsigned char)base[i]);
    }
    for (size_t i = 0; i < ext.size(); i++) {
        if (!ok(ext[i])) return false;
        out[8 + i] = (uint8_t)std::toupper((unsigned char)ext[i]);
    }
    return true;
}

uint32_t chainlength(const fatvol &v, uint32_t c) {
    uint32_t n = 0;
    uint32_t eoc = v.fatbits == 12 ? 0xFF8 : 0xFFF8;
    while (c >= 2 && c < v.clusters + 2 && n <= v.clusters) {
        n++;
        c = fb_getfat(v, c);
        if (c >= eoc) break;
    }
    return n;
}

// Calls f(entry) for each 32-byte slot of a directory (first cluster 0: the root)
// until it returns true; returns that entry or nullptr.
template <class F> uint8_t *eachentry(const fatvol &v, uint32_t dir, F f) {
    uint32_t per = v.l.secsize / 32u;
    if (dir == 0) {
        for (uint32_t i = 0; i < v.l.rootents; i++) {
            uint8_t *e = v.img + (size_t)(v.rootsec + i / per) * v.l.secsize + (i % per) * 32;
            if (f(e)) return e;
        }
        return nullptr;
    }
    uint32_t eoc = v.fatbits == 12 ? 0xFF8 : 0xFFF8;
    for (uint32_t c = dir, n = 0; c >= 2 && c < v.clusters + 2 && n <= v.clusters; n++) {
        uint8_t *p = fb_cluster(v, c);
        for (uint32_t i = 0; i < per * v.l.spc; i++)
            if (f(p + i * 32)) return p + i * 32;
        c = fb_getfat(v, c);
        if (c >= eoc) break;
    }
    return nullptr;
}

uint8_t *findname(const fatvol &v, uint32_t dir, const uint8_t n[11]) {
    bool end = false;
    return eachentry(v, dir, [&](uint8_t *e) {
        if (e[0] == 0) end = true;
        return !end && e[0] != 0xE5 && !(e[11] & 0x08) && std::memcmp(e, n, 11) == 0;
    });
}

// A free slot in dir, growing a subdirectory by a cluster when it is full.
uint8_t *freeslot(fatvol &v, uint32_t dir) {
    uint8_t *e = eachentry(v, dir, [](uint8_t *e) { return e[0] == 0; });
    if (e || dir == 0) return e;
    uint32_t last = dir, eoc = v.fatbits == 12 ? 0xFF8 : 0xFFF8;
    while (fb_getfat(v, last) < eoc) last = fb_getfat(v, last);
    uint32_t c = fb_alloc(v);
    if (!c) return nullptr;
    std::memset(fb_cluster(v, c), 0, (size_t)v.l.spc * v.l.secsize);
    fb_setfat(v, c, 0xFFFF);
    fb_setfat(v, last, c);
    return fb_cluster(v, c);
}

// Splits "A\B\C.TXT" into the parent's first cluster and the last name.
int walk(const fatvol &v, const char *path, uint32_t *dir, uint8_t name[11]) {
    std::string p(path);
    *dir = 0;
    size_t start = 0;
    while (start < p.size() && p[start] == '\\') start++;
    for (;;) {
        size_t sep = p.find('\\', start);
        std::string part = p.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        if (!name83(part, name)) return FB_BADNAME;
        if (sep == std::string::npos) return FB_OK;
        uint8_t *e = findname(v, *dir, name);
        if (!e || !(e[11] & 0x10)) return FB_NOTFOUND;
        *dir = le16(e + 26);
        start = sep + 1;
    }
}

void setentry(uint8_t *e, const uint8_t name[11], uint8_t attr, uint32_t first, uint32_t size,
              fbtime t) {
    std::memset(e, 0, 32);
    std::memcpy(e, name, 11);
    e[11] = attr;
    put16(e + 14, t.time);
    put16(e + 16, t.date);
    put16(e + 18, t.date);
    put16(e + 22, t.time);
    put16(e + 24, t.date);
    put16(e + 26, first);
    put32(e + 28, size);
}

}  // namespace

fbtime fb_time(int year, int month, int day, int hour, int min, int sec) {
    return {(uint16_t)((year - 1980) << 9 | month << 5 | day),
            (uint16_t)(hour << 11 | min << 5 | sec / 2)};
}

uint8_t *fb_cluster(const fatvol &v, uint32_t c) {
    return v.img + (size_t)(v.datasec + (c - 2) * v.l.spc) * v.l.secsize;
}

uint32_t fb_getfat(const fatvol &v, uint32_t c) {
    const uint8_t *fat = v.img + (size_t)v.l.res * v.l.secsize;
    if (v.fatbits == 16) return le16(fat + c * 2);
    uint32_t x = le16(fat + c * 3 / 2);
    return c & 1 ? x >> 4 : x & 0xFFF;
}

void fb_setfat(fatvol &v, uint32_t c, uint32_t value) {
    for (uint32_t f = 0; f < v.l.nfats; f++) {
        uint8_t *fat = v.img + ((size_t)v.l.res + (size_t)f * v.l.fatsecs) * v.l.secsize;
        if (v.fatbits == 16) {
            put16(fat + c * 2, value);
            continue;
        }
        uint8_t *p = fat + c * 3 / 2;
        value &= 0xFFF;
        if (c & 1) {
            p[0] = (uint8_t)((p[0] & 0x0F) | (value << 4));
            p[1] = (uint8_t)(value >> 4);
        } else {
            p[0] = (uint8_t)value;
            p[1] = (uint8_t)((p[1] & 0xF0) | (value >> 8));
        }
    }
}

uint32_t fb_alloc(fatvol &v) {
    for (uint32_t i = 0; i < v.clusters; i++) {
        uint32_t c = 2 + (v.nextfree - 2 + i) % v.clusters;
        if (fb_getfat(v, c) == 0) {
            v.nextfree = c + 1 < v.clusters + 2 ? c + 1 : 2;
            return c;
        }
    }
    return 0;
}

int fb_format(std::vector<uint8_t> &img, const fatlayout &l, const char *oem, const char *label,
              uint32_t serial, fatvol *v) {
    img.assign((size_t)l.nsectors * l.secsize, 0);
    *v = fatvol{};
    v->img = img.data();
    v->size = img.size();
    v->l = l;
    calc(*v);
    if (v->clusters == 0 || v->clusters >= 65525) return FB_BADFS;
    uint8_t *b = img.data();
    b[0] = 0xEB;
    b[1] = 0x3C;
    b[2] = 0x90;
    char o[9];
    std::memset(o, ' ', 8);
    std::memcpy(o, oem, std::min<size_t>(8, std::strlen(oem)));
    std::memcpy(b + 3, o, 8);
    put16(b + 0x0B, l.secsize);
    b[0x0D] = l.spc;
    put16(b + 0x0E, l.res);
    b[0x10] = l.nfats;
    put16(b + 0x11, l.rootents);
    put16(b + 0x13, l.nsectors < 65536 ? l.nsectors : 0);
    b[0x15] = l.media;
    put16(b + 0x16, l.fatsecs);
    put16(b + 0x18, l.spt);
    put16(b + 0x1A, l.heads);
    put32(b + 0x1C, l.hidden);
    put32(b + 0x20, l.nsectors < 65536 ? 0 : l.nsectors);
    b[0x24] = l.media == 0xF8 ? 0x80 : 0x00;
    b[0x26] = 0x29;
    put32(b + 0x27, serial);
    char lab[12];
    std::memset(lab, ' ', 11);
    if (label) std::memcpy(lab, label, std::min<size_t>(11, std::strlen(label)));
    std::memcpy(b + 0x2B, label ? lab : "NO NAME    ", 11);
    std::memcpy(b + 0x36, v->fatbits == 12 ? "FAT12   " : "FAT16   ", 8);
    std::memcpy(b + 0x3E, loader, sizeof loader);
    uint32_t msg = 0x3E + sizeof loader;
    put16(b + 0x3E + 12, 0x7C00 + msg);          // the loader's mov si operand
    std::memcpy(b + msg, notboot, sizeof notboot);
    b[510] = 0x55;
    b[511] = 0xAA;
    fb_setfat(*v, 0, 0xFF00u | l.media);
    fb_setfat(*v, 1, 0xFFFF);
    if (label) return fb_label(*v, label, fb_time(1994, 5, 31, 12, 0, 0));
    return FB_OK;
}

int fb_open(uint8_t *img, size_t size, fatvol *v) {
    if (size < 512) return FB_BADFS;
    *v = fatvol{};
    v->img = img;
    v->size = size;
    fatlayout &l = v->l;
    l.secsize = le16(img + 0x0B);
    l.spc = img[0x0D];
    l.res = le16(img + 0x0E);
    l.nfats = img[0x10];
    l.rootents = le16(img + 0x11);
    l.nsectors = le16(img + 0x13) ? le16(img + 0x13) : le32(img + 0x20);
    l.media = img[0x15];
    l.fatsecs = le16(img + 0x16);
    l.spt = le16(img + 0x18);
    l.heads = le16(img + 0x1A);
    l.hidden = le32(img + 0x1C);
    if (l.secsize < 512 || (l.secsize & (l.secsize - 1)) || !l.spc || !l.res || !l.nfats ||
        !l.fatsecs || (uint64_t)l.nsectors * l.secsize > size)
        return FB_BADFS;
    calc(*v);
    if (v->clusters == 0 || v->clusters >= 65525) return FB_BADFS;
    return FB_OK;
}

int fb_label(fatvol &v, const char *label, fbtime t) {
    uint8_t n[11];
    std::memset(n, ' ', 11);
    for (size_t i = 0; i < 11 && label[i]; i++) n[i] = (uint8_t)std::toupper((unsigned char)label[i]);
    uint8_t *e = eachentry(v, 0, [](uint8_t *e) { return e[0] != 0 && e[0] != 0xE5 && (e[11] & 0x08); });
    if (!e) e = freeslot(v, 0);
    if (!e) return FB_FULL;
    setentry(e, n, 0x08, 0, 0, t);
    return FB_OK;
}

int fb_mkdir(fatvol &v, const char *path, fbtime t) {
    uint32_t parent;
    uint8_t n[11];
    if (int rc = walk(v, path, &parent, n)) return rc;
    if (findname(v, parent, n)) return FB_EXISTS;
    uint8_t *e = freeslot(v, parent);
    uint32_t c = e ? fb_alloc(v) : 0;
    if (!c) return FB_FULL;
    fb_setfat(v, c, 0xFFFF);
    uint8_t *d = fb_cluster(v, c);
    std::memset(d, 0, (size_t)v.l.spc * v.l.secsize);
    uint8_t dot[11], dotdot[11];
    std::memcpy(dot, ".          ", 11);
    std::memcpy(dotdot, "..         ", 11);
    setentry(d, dot, 0x10, c, 0, t);
    setentry(d + 32, dotdot, 0x10, parent, 0, t);
    setentry(e, n, 0x10, c, 0, t);
    return FB_OK;
}

int fb_writefile(fatvol &v, const char *path, const void *data, uint32_t len, fbtime t,
                 const uint32_t *clusters, uint8_t attr) {
    uint32_t parent;
    uint8_t n[11];
    if (int rc = walk(v, path, &parent, n)) return rc;
    if (findname(v, parent, n)) return FB_EXISTS;
    uint8_t *e = freeslot(v, parent);
    if (!e) return FB_FULL;
    uint32_t cbytes = (uint32_t)v.l.spc * v.l.secsize;
    uint32_t need = (len + cbytes - 1) / cbytes;
    const uint8_t *src = static_cast<const uint8_t *>(data);
    std::vector<uint32_t> chain;
    for (uint32_t i = 0; i < need; i++) {
        uint32_t c = clusters ? clusters[i] : fb_alloc(v);
        bool ok = c >= 2 && c < v.clusters + 2 && fb_getfat(v, c) == 0 &&
                  std::find(chain.begin(), chain.end(), c) == chain.end();
        if (!ok) {
            for (uint32_t k : chain) fb_setfat(v, k, 0);   // give back what was taken
            return FB_FULL;
        }
        fb_setfat(v, c, 0xFFFF);                      // taken, so the allocator skips it
        chain.push_back(c);
    }
    for (uint32_t i = 0; i < need; i++) {
        if (i + 1 < need) fb_setfat(v, chain[i], chain[i + 1]);
        uint32_t part = std::min(len - i * cbytes, cbytes);
        uint8_t *dst = fb_cluster(v, chain[i]);
        std::memset(dst, 0, cbytes);
        std::memcpy(dst, src + (size_t)i * cbytes, part);
    }
    uint32_t first = need ? chain[0] : 0;
    setentry(e, n, attr, first, len, t);
    return FB_OK;
}

int fb_delete(fatvol &v, const char *path) {
    uint32_t parent;
    uint8_t n[11];
    if (int rc = walk(v, path, &parent, n)) return rc;
    uint8_t *e = findname(v, parent, n);
    if (!e || (e[11] & 0x10)) return FB_NOTFOUND;
    uint32_t c = le16(e + 26), count = chainlength(v, c);
    uint32_t eoc = v.fatbits == 12 ? 0xFF8 : 0xFFF8;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t next = fb_getfat(v, c);
        fb_setfat(v, c, 0);
        if (next >= eoc) break;
        c = next;
    }
    e[0] = 0xE5;
    return FB_OK;
}
