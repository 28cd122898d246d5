// The key codes of the program, as the prompt forms them: a key of the typing area is its
// character alone, any other key keeps the BIOS scan code * 256 plus its character.
// The dispatch table, the settings' toggle keys and every key test use these names.
#pragma once
#include <cstdint>

// A control character: CTRL('A') is 0x01, CTRL('[') is Esc.
constexpr uint16_t CTRL(char c) { return (uint16_t)(c & 0x1F); }

enum : uint16_t {
    // control keys of the typing area (their characters)
    K_BS = CTRL('H'), K_TAB = CTRL('I'), K_ENTER = CTRL('M'),
    K_ESC = CTRL('['),
    // function keys and shifted function keys
    K_F1 = 0x3B00, K_F2 = 0x3C00, K_F3 = 0x3D00, K_F4 = 0x3E00, K_F5 = 0x3F00,
    K_F6 = 0x4000, K_F7 = 0x4100, K_F8 = 0x4200, K_F9 = 0x4300, K_F10 = 0x4400,
    K_SF1 = 0x5400, K_SF2 = 0x5500, K_SF3 = 0x5600, K_SF4 = 0x5700, K_SF5 = 0x5800,
    K_SF6 = 0x5900,
    // cursor keys, with Ctrl, and Shift with keypad 4 and 6
    K_HOME = 0x4700, K_UP = 0x4800, K_PGUP = 0x4900, K_LEFT = 0x4B00, K_RIGHT = 0x4D00,
    K_END = 0x4F00, K_DOWN = 0x5000, K_PGDN = 0x5100,
    K_CLEFT = 0x7300, K_CRIGHT = 0x7400, K_CEND = 0x7500, K_CHOME = 0x7700,
    K_SLEFT = 0x4B34, K_SRIGHT = 0x4D36,
    // Alt with a letter: the letter's scan code * 256
    K_ALTA = 0x1E00, K_ALTB = 0x3000, K_ALTC = 0x2E00, K_ALTD = 0x2000, K_ALTF = 0x2100,
    K_ALTG = 0x2200, K_ALTH = 0x2300, K_ALTL = 0x2600, K_ALTM = 0x3200, K_ALTP = 0x1900,
    K_ALTS = 0x1F00, K_ALTT = 0x1400, K_ALTV = 0x2F00, K_ALTW = 0x1100, K_ALTX = 0x2D00,
};
