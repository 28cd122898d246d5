// Every named key of the key notation: its BIOS code, the tmux key that types it, and the
// bytes a terminal sends for it (xterm style, as tmux sends them).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct keycase {
    std::string notation;     // in the key notation
    uint16_t code;            // BIOS key code
    std::string tmux;         // tmux send-keys name
    std::string bytes;        // what the terminal sends
};

inline std::vector<keycase> namedkeys() {
    std::vector<keycase> v = {
        {"<Enter>", 0x1C0D, "Enter", "\r"},      {"<Esc>", 0x011B, "Escape", "\x1b"},
        {"<Tab>", 0x0F09, "Tab", "\t"},          {"<S-Tab>", 0x0F00, "BTab", "\x1b[Z"},
        {"<BS>", 0x0E08, "BSpace", "\x7f"},      {"<Space>", 0x3920, "Space", " "},
        {"<Up>", 0x4800, "Up", "\x1b[A"},        {"<Down>", 0x5000, "Down", "\x1b[B"},
        {"<Left>", 0x4B00, "Left", "\x1b[D"},    {"<Right>", 0x4D00, "Right", "\x1b[C"},
        {"<Home>", 0x4700, "Home", "\x1b[1~"},   {"<End>", 0x4F00, "End", "\x1b[4~"},
        {"<PgUp>", 0x4900, "PPage", "\x1b[5~"},  {"<PgDn>", 0x5100, "NPage", "\x1b[6~"},
        {"<C-Left>", 0x7300, "C-Left", "\x1b[1;5D"}, {"<C-Right>", 0x7400, "C-Right", "\x1b[1;5C"},
        {"<C-Home>", 0x7700, "C-Home", "\x1b[1;5H"}, {"<C-End>", 0x7500, "C-End", "\x1b[1;5F"},
        {"<S-Left>", 0x4B34, "S-Left", "\x1b[1;2D"}, {"<S-Right>", 0x4D36, "S-Right", "\x1b[1;2C"},
        {"<lt>", 0x333C, "<", "<"},
    };
    const char *fbytes[10] = {"\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~",
                              "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
    const char *sfbytes[10] = {"\x1b[1;2P", "\x1b[1;2Q", "\x1b[1;2R", "\x1b[1;2S", "\x1b[15;2~",
                               "\x1b[17;2~", "\x1b[18;2~", "\x1b[19;2~", "\x1b[20;2~", "\x1b[21;2~"};
    for (int i = 1; i <= 10; i++) {
        std::string n = std::to_string(i);
        v.push_back({"<F" + n + ">", (uint16_t)((0x3A + i) << 8), "F" + n, fbytes[i - 1]});
        v.push_back({"<S-F" + n + ">", (uint16_t)((0x53 + i) << 8), "S-F" + n, sfbytes[i - 1]});
    }
    // scan codes of a..z
    const uint8_t scans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25,
                               0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F,
                               0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; i++) {
        std::string l(1, (char)('a' + i));
        v.push_back({"<A-" + l + ">", (uint16_t)(scans[i] << 8), "M-" + l, "\x1b" + l});
        v.push_back({"<C-" + l + ">", (uint16_t)(scans[i] << 8 | (i + 1)), "C-" + l,
                     std::string(1, (char)(i + 1))});
    }
    return v;
}

// What a terminal's byte for a Ctrl-letter means when it is also another key's byte.
inline uint16_t fromterminal(const keycase &k) {
    if (k.bytes == "\x08") return 0x0E08;                   // C-h: Backspace
    if (k.bytes == "\x09") return 0x0F09;                   // C-i: Tab
    if (k.bytes == "\x0d") return 0x1C0D;                   // C-m: Enter
    return k.code;
}
