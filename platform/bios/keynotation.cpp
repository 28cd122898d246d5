// Every character is its own key; <name> is a named key; whitespace counts only as <Space>.
#include "platform/bios/keynotation.h"
#include "platform/bios/cp437.h"
#include "platform/bios/keyboardmap.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {
// Turns a text of keys into BIOS key codes. keynotation walks the text once: whitespace is
// skipped, a bracketed name goes through keyname, and any other character goes through key_char,
// after conversion to its code page 437 byte if it is UTF-8. The first error ends the walk with a
// message.
struct namedkey { const char *name; uint16_t code; };
const namedkey names[] = {
    // name      BIOS code
    {"Enter", 0x1C0D}, {"Esc", 0x011B}, {"Tab", 0x0F09}, {"S-Tab", 0x0F00},
    {"BS", 0x0E08}, {"Space", 0x3920}, {"Up", 0x4800}, {"Down", 0x5000},
    {"Left", 0x4B00}, {"Right", 0x4D00}, {"Home", 0x4700}, {"End", 0x4F00},
    {"PgUp", 0x4900}, {"PgDn", 0x5100}, {"C-Left", 0x7300}, {"C-Right", 0x7400},
    {"C-Home", 0x7700}, {"C-End", 0x7500}, {"S-Left", 0x4B34}, {"S-Right", 0x4D36},
    {"F1", 0x3B00}, {"F2", 0x3C00}, {"F3", 0x3D00}, {"F4", 0x3E00}, {"F5", 0x3F00},
    {"F6", 0x4000}, {"F7", 0x4100}, {"F8", 0x4200}, {"F9", 0x4300}, {"F10", 0x4400},
    {"S-F1", 0x5400}, {"S-F2", 0x5500}, {"S-F3", 0x5600}, {"S-F4", 0x5700}, {"S-F5", 0x5800},
    {"S-F6", 0x5900}, {"S-F7", 0x5A00}, {"S-F8", 0x5B00}, {"S-F9", 0x5C00}, {"S-F10", 0x5D00},
    {"lt", 0x333C},
};
static_assert(sizeof names / sizeof names[0] == 41);

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
}  // namespace

// Looks in the table first, then takes A- or C- with a single letter, case ignored throughout. The
// name is not NUL-ended at len, so lengths are compared as well; otherwise a mere prefix such as
// "Ent" would match Enter.
uint16_t keyname(const char *name, size_t len) {
    for (const namedkey &k : names)
        if (std::strlen(k.name) == len && strncasecmp(k.name, name, len) == 0) return k.code;
    if (len == 3 && name[1] == '-') {
        char m = name[0], l = name[2];
        bool letter = (l >= 'a' && l <= 'z') || (l >= 'A' && l <= 'Z');
        if (letter && (m == 'A' || m == 'a')) return key_alt((uint8_t)l);
        if (letter && (m == 'C' || m == 'c')) return key_ctrl((uint8_t)l);
    }
    return 0;
}

// Keys parsed before an error stay in out, so a caller that wants all or nothing passes a scratch
// vector, as keys_script does. err is written only on failure.
int keynotation(const char *text, std::vector<scriptkey> &out, char *err, size_t errlen) {
    // Marks just the next key: pushing a key clears it, whitespace does not, and with no key after
    // it the mark is lost.
    uint8_t busy = 0;
    const unsigned char *p = (const unsigned char *)text;
    while (*p) {
        if (space((char)*p)) { p++; continue; }
        if (*p == '<') {
            // Stopping at whitespace or another '<' reports an unclosed bracket here instead of
            // swallowing the keys that follow.
            const unsigned char *q = p + 1;
            while (*q && *q != '>' && *q != '<' && !space((char)*q)) q++;
            size_t len = (size_t)(q - p - 1);
            if (*q != '>') {
                std::snprintf(err, errlen, "key notation: '<' without a key name (write <lt> for <)");
                return 1;
            }
            if (len == 4 && strncasecmp((const char *)p + 1, "busy", 4) == 0) {
                busy = 1;
                p = q + 1;
                continue;
            }
            uint16_t code = keyname((const char *)p + 1, len);
            if (!code) {
                std::snprintf(err, errlen, "key notation: unknown key <%.*s>", (int)len, (const char *)p + 1);
                return 1;
            }
            out.push_back({code, busy});
            busy = 0;
            p = q + 1;
            continue;
        }
        uint16_t code;
        if (*p < 0x80) {
            code = *p < 0x20 || *p == 0x7F ? 0 : key_char(*p);
            if (!code) {
                std::snprintf(err, errlen, "key notation: control character 0x%02X (use a <name>)", *p);
                return 1;
            }
            p++;
        } else {
            // UTF-8 for a character of code page 437
            size_t len = *p >= 0xF0 ? 4 : *p >= 0xE0 ? 3 : *p >= 0xC0 ? 2 : 1;
            // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
            // 4. For C3 A9, 0xC3 gives 3, and 3 << 6 | 0x29 is U+00E9.
            uint32_t cp = *p & (0x3F >> (len - 1));
            bool ok = len > 1;
            for (size_t i = 1; i < len && ok; i++) {
                // The terminating NUL fails this test, so a sequence cut short by the end of the
                // text is never read past it.
                ok = (p[i] & 0xC0) == 0x80;
                cp = cp << 6 | (p[i] & 0x3F);
            }
            int ch = ok ? cp437_fromuni(cp) : -1;
            // which one: a byte-order mark at the start of a file is invisible in an editor
            if (!ok) {
                std::snprintf(err, errlen, "key notation: byte 0x%02X is not UTF-8", *p);
                return 1;
            }
            // Byte 0 is refused along with -1, as its glyph is only a blank.
            if (ch <= 0) {
                std::snprintf(err, errlen, "key notation: U+%04X is a character the keyboard cannot type",
                              (unsigned)cp);
                return 1;
            }
            code = key_char((uint8_t)ch);
            p += len;
        }
        out.push_back({code, busy});
        busy = 0;
    }
    return 0;
}
