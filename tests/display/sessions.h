// Headless sessions for the display tests: images, patched sectors and the expected
// text of dump lines as the screen shows them.
#pragma once
#include "support/images.h"
#include "support/session.h"
#include "platform/bios/cp437.h"
#include <cstdio>
#include <string>

// Settings every session starts from: no sign-on, so no pause before the first prompt.
inline const char *const QUIET = "signon off\n";

inline std::string floppyimg(const std::string &dir, const std::string &mkfsargs = "")
{
    return vxmkfat(dir, "f.img", 1474560, mkfsargs);
}

inline vxresult session(const std::vector<std::string> &args, const std::string &keys,
                        const std::string &ini = "")
{
    return vxrun(args, keys, std::string(QUIET) + ini);
}

// The screen's glyphs of bytes (UTF-8 as the screen log holds them).
inline std::string glyphs(const std::string &bytes)
{
    std::string s;
    char u[4];
    for (unsigned char c : bytes) s.append(u, (size_t)cp437_utf8(c, u));
    return s;
}

// The character column of the glyph mode: 0x00 and 0xFF as dots, every other byte its glyph.
inline std::string glyphcol(const std::string &bytes)
{
    std::string b = bytes;
    for (char &c : b)
        if (c == '\0' || c == '\xff') c = '.';
    return glyphs(b);
}

// A 16-byte dump line as the screen shows it in glyph mode.
inline std::string line16(const std::string &sec, unsigned pos, int width = 3, int radix = 10)
{
    char a[16];
    snprintf(a, sizeof a, radix == 10 ? "%0*u: " : "%0*x: ", width, pos);
    std::string s = a;
    for (unsigned i = 0; i < 16; i++) {
        snprintf(a, sizeof a, "%02x ", (unsigned char)sec[pos + i]);
        s += a;
    }
    return s + glyphcol(sec.substr(pos, 16));
}

// A full-dump line (24 bytes, or fewer at the end) in glyph mode.
inline std::string line24(const std::string &sec, unsigned pos)
{
    char a[16];
    snprintf(a, sizeof a, "%03u: ", pos);
    std::string s = a;
    unsigned n = sec.size() - pos < 24 ? (unsigned)(sec.size() - pos) : 24;
    for (unsigned i = 0; i < n; i++) {
        snprintf(a, sizeof a, "%02x", (unsigned char)sec[pos + i]);
        s += a;
        if ((i + 1) % 8 == 0 || i + 1 == n) s += ' ';
    }
    return s + glyphcol(sec.substr(pos, n));
}

inline std::string lines16(const std::string &sec, unsigned from, unsigned to, int width = 3,
                           int radix = 10)
{
    std::string b;
    for (unsigned p = from; p < to; p += 16) b += line16(sec, p, width, radix) + "\n";
    return b;
}

// A sector of every byte value, starting at first.
inline std::string pattern(unsigned size, unsigned first = 0)
{
    std::string s(size, '\0');
    for (unsigned i = 0; i < size; i++) s[i] = (char)(first + i);
    return s;
}

// The lines of text with tabs expanded to columns of eight, as the BIOS back-end writes them.
inline std::string untab(const std::string &text)
{
    std::string out;
    unsigned col = 0;
    for (char c : text) {
        if (c == '\t') {
            do { out += ' '; col++; } while (col % 8);
        } else if (c == '\n') {
            out += c;
            col = 0;
        } else {
            out += c;
            col++;
        }
    }
    return out;
}
