// The text screen's cell model (platform only): 80 x rows cells {char, attr} that live at
// B800:0000 of the memory map, and the cursor. The BIOS video services work on it; the
// renderer and the screen log read it.
#pragma once
#include <cstdint>

enum { SCR_COLS = 80, SCR_MINROWS = 25, SCR_MAXROWS = 50, SCR_ATTR = 0x07 };

struct scrstate {
    int rows = 25;
    uint8_t row = 0, col = 0;
    uint8_t *cells = nullptr;      // rows * 80 * 2 bytes: char, attr
    int dirty = 0;                 // cells or cursor changed since the last frame
    uint32_t ops = 0;              // writes since the renderer last looked
    void (*tick)() = nullptr;      // the renderer's look at streaming output
    void (*bell)() = nullptr;      // the terminal's bell
    void (*frame)() = nullptr;     // the renderer: draw now (before a wait)
};
extern scrstate scr;

void scr_reset(int rows);          // blank screen of that many rows, cursor home
void scr_scroll();                 // one line up; the top row goes to the screen log
