// Escape sequences of tmux, GNU screen, xterm, rxvt and the linux console, by the bytes the
// terminal sends. Only F11 and F12 depend on the terminal: the linux console's Shift-F1
// and Shift-F2 send xterm's F11 and F12 bytes, which terminfo tells (keyf11shifted).
#include "platform/bios/keydecode.h"
#include "platform/bios/cp437.h"
#include "platform/bios/keyboardmap.h"

#include <cstring>

const keyseq keyseqs[] = {
    // sequence        BIOS code
    {"\x1b[A", 0x4800}, {"\x1b[B", 0x5000}, {"\x1b[C", 0x4D00}, {"\x1b[D", 0x4B00},
    {"\x1bOA", 0x4800}, {"\x1bOB", 0x5000}, {"\x1bOC", 0x4D00}, {"\x1bOD", 0x4B00},
    {"\x1b[H", 0x4700}, {"\x1b[F", 0x4F00}, {"\x1bOH", 0x4700}, {"\x1bOF", 0x4F00},
    {"\x1b[1~", 0x4700}, {"\x1b[4~", 0x4F00}, {"\x1b[7~", 0x4700}, {"\x1b[8~", 0x4F00},
    {"\x1b[5~", 0x4900}, {"\x1b[6~", 0x5100}, {"\x1b[2~", 0x5200}, {"\x1b[3~", 0x5300},
    {"\x1b[Z", 0x0F00},
    // F1..F10
    {"\x1bOP", 0x3B00}, {"\x1bOQ", 0x3C00}, {"\x1bOR", 0x3D00}, {"\x1bOS", 0x3E00},
    {"\x1b[11~", 0x3B00}, {"\x1b[12~", 0x3C00}, {"\x1b[13~", 0x3D00}, {"\x1b[14~", 0x3E00},
    {"\x1b[[A", 0x3B00}, {"\x1b[[B", 0x3C00}, {"\x1b[[C", 0x3D00}, {"\x1b[[D", 0x3E00},
    {"\x1b[[E", 0x3F00}, {"\x1b[15~", 0x3F00}, {"\x1b[17~", 0x4000}, {"\x1b[18~", 0x4100},
    {"\x1b[19~", 0x4200}, {"\x1b[20~", 0x4300}, {"\x1b[21~", 0x4400},
    // F11, F12 (Shift-F1, F2 on the linux console: keydecode_f11shifted)
    {"\x1b[23~", 0x8500}, {"\x1b[24~", 0x8600},
    // Shift-F1..F10: xterm style, old xterm, and the linux console (xterm's F11.. bytes)
    {"\x1b[1;2P", 0x5400}, {"\x1b[1;2Q", 0x5500}, {"\x1b[1;2R", 0x5600}, {"\x1b[1;2S", 0x5700},
    {"\x1bO2P", 0x5400}, {"\x1bO2Q", 0x5500}, {"\x1bO2R", 0x5600}, {"\x1bO2S", 0x5700},
    {"\x1b[15;2~", 0x5800}, {"\x1b[17;2~", 0x5900}, {"\x1b[18;2~", 0x5A00},
    {"\x1b[19;2~", 0x5B00}, {"\x1b[20;2~", 0x5C00}, {"\x1b[21;2~", 0x5D00},
    {"\x1b[25~", 0x5600}, {"\x1b[26~", 0x5700},
    {"\x1b[28~", 0x5800}, {"\x1b[29~", 0x5900}, {"\x1b[31~", 0x5A00}, {"\x1b[32~", 0x5B00},
    {"\x1b[33~", 0x5C00}, {"\x1b[34~", 0x5D00},
    // Ctrl with the cursor keys (xterm style, rxvt)
    {"\x1b[1;5D", 0x7300}, {"\x1b[1;5C", 0x7400}, {"\x1b[1;5H", 0x7700}, {"\x1b[1;5F", 0x7500},
    {"\x1b[1;5A", 0x8D00}, {"\x1b[1;5B", 0x9100}, {"\x1b[5;5~", 0x8400}, {"\x1b[6;5~", 0x7600},
    {"\x1b[1;5~", 0x7700}, {"\x1b[4;5~", 0x7500},
    {"\x1bOd", 0x7300}, {"\x1bOc", 0x7400}, {"\x1b[7^", 0x7700}, {"\x1b[8^", 0x7500},
    // Shift-Left/Right are Shift with keypad 4 and 6
    {"\x1b[1;2D", 0x4B34}, {"\x1b[1;2C", 0x4D36}, {"\x1b[d", 0x4B34}, {"\x1b[c", 0x4D36},
    // The keypad in application mode (the program keeps the terminal in it, so that its
    // Enter is told from Ctrl-J): Enter, and the digits and operators as the keys that
    // type them, as they arrive in numeric mode.
    {"\x1bOM", 0x1C0D}, {"\x1bOp", 0x0B30}, {"\x1bOq", 0x0231}, {"\x1bOr", 0x0332},
    {"\x1bOs", 0x0433}, {"\x1bOt", 0x0534}, {"\x1bOu", 0x0635}, {"\x1bOv", 0x0736},
    {"\x1bOw", 0x0837}, {"\x1bOx", 0x0938}, {"\x1bOy", 0x0A39}, {"\x1bOk", 0x0D2B},
    {"\x1bOm", 0x0C2D}, {"\x1bOj", 0x092A}, {"\x1bOo", 0x352F}, {"\x1bOn", 0x342E},
    {nullptr, 0},
};
static_assert(sizeof keyseqs / sizeof keyseqs[0] == 99);

namespace {

int f11shifted = 0;                           // ESC [ 2 3 ~ and 2 4 ~ are Shift-F1, F2

// One byte that is not the start of a sequence.
uint16_t plainbyte(uint8_t b) {
    switch (b) {
    case 0x0D: return 0x1C0D;                 // Enter; LF is Ctrl-J
    case 0x09: return 0x0F09;
    case 0x08: case 0x7F: return 0x0E08;      // Backspace, as either byte
    case 0x1B: return 0x011B;
    case 0x00: return 0x0300;                 // Ctrl-@
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    }
    if (b >= 1 && b <= 26) return key_ctrl((uint8_t)('a' + b - 1));
    return key_char(b);
}

// Length of a CSI or SS3 sequence starting at buf (ESC and its introducer), 0 when unfinished.
size_t seqlen(const uint8_t *buf, size_t n) {
    size_t i = 2;
    if (buf[1] == '[' && n > 2 && buf[2] == '[') return n > 3 ? 4 : 0;    // linux F1..F5
    while (i < n && buf[i] >= 0x20 && buf[i] <= 0x3F) i++;                // parameters
    if (i >= n) return 0;
    return i + 1;
}

}  // namespace

void keydecode_f11shifted(int on) { f11shifted = on != 0; }

int keyf11shifted(const char *kf11, const char *kf13) {
    return kf11 && kf13 && std::strcmp(kf11, "\x1b[23~") == 0 && std::strcmp(kf13, "\x1b[25~") == 0;
}

size_t keydecode(const uint8_t *buf, size_t n, int timedout, uint16_t *code) {
    *code = 0;
    if (n == 0) return 0;
    uint8_t b = buf[0];
    if (b >= 0x80) {
        // UTF-8 text: the character of code page 437 that shows that glyph
        size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (len == 1) return 1;
        if (n < len) return timedout ? 1 : 0;
        uint32_t cp = b & (0x3F >> (len - 1));
        for (size_t i = 1; i < len; i++) {
            if ((buf[i] & 0xC0) != 0x80) return 1;
            cp = cp << 6 | (buf[i] & 0x3F);
        }
        int ch = cp437_fromuni(cp);
        if (ch > 0) *code = key_char((uint8_t)ch);
        return len;
    }
    if (b != 0x1B) {
        *code = plainbyte(b);
        return 1;
    }
    if (n == 1) {
        if (!timedout) return 0;
        *code = 0x011B;
        return 1;
    }
    uint8_t c = buf[1];
    if (c == '[' || c == 'O') {
        size_t len = seqlen(buf, n);
        if (len == 0) {
            if (!timedout) return 0;
            if (n == 2) { *code = key_alt(c); if (!*code) *code = 0x011B; return *code == 0x011B ? 1 : 2; }
            return n;                          // a broken sequence: dropped
        }
        for (const keyseq *k = keyseqs; k->seq; k++)
            if (std::strlen(k->seq) == len && std::memcmp(k->seq, buf, len) == 0) {
                *code = k->code;
                if (f11shifted && (*code == 0x8500 || *code == 0x8600))
                    *code = *code == 0x8500 ? 0x5400 : 0x5500;
                return len;
            }
        return len;                            // a key we do not know: no key
    }
    if (c == 0x1B) {
        *code = 0x011B;
        return 1;
    }
    uint16_t alt = key_alt(c);
    if (alt) {
        *code = alt;
        return 2;
    }
    *code = 0x011B;
    return 1;
}
