// INT 10h video services on the cell model.
#include "platform/bios/screen.h"
#include "platform/bios.h"
#include "platform/mem/memory_map.h"
#include "platform/bios/screenlog.h"

#include <cstring>

// Keeps the text screen as character and attribute pairs in the virtual PC's video memory, with
// the cursor in scr. scr_reset points cells at that memory, so it must run before anything is
// written. Changes set dirty, and the optional tick hook is called as they add up.
scrstate scr;

void scr_reset(int rows) {
    if (rows < SCR_MINROWS) rows = SCR_MINROWS;
    if (rows > SCR_MAXROWS) rows = SCR_MAXROWS;
    scr.rows = rows;
    scr.row = scr.col = 0;
    scr.cells = vx_mem + MEM_VIDEO;
    for (int i = 0; i < rows * SCR_COLS; i++) {
        scr.cells[2 * i] = ' ';
        scr.cells[2 * i + 1] = SCR_ATTR;
    }
    scr.dirty = 1;
    scr.ops = 0;
}

void scr_scroll() {
    // The top row is logged first because the move below overwrites it.
    slog_row(scr.cells);
    const int line = SCR_COLS * 2;
    std::memmove(scr.cells, scr.cells + line, (size_t)(scr.rows - 1) * line);
    uint8_t *last = scr.cells + (size_t)(scr.rows - 1) * line;
    for (int c = 0; c < SCR_COLS; c++) {
        last[2 * c] = ' ';
        last[2 * c + 1] = SCR_ATTR;
    }
}

static inline void touched() {
    scr.dirty = 1;
    // Calls tick at every 64th operation; ops is cleared first, so the count starts afresh even if
    // tick writes to the screen.
    if (scr.tick && ++scr.ops >= 64) {
        scr.ops = 0;
        scr.tick();
    }
}

void bios_setcursor(uint8_t row, uint8_t col) {
    // The cursor stays on the screen, so every write lands in a cell.
    scr.row = row < scr.rows ? row : (uint8_t)(scr.rows - 1);
    scr.col = col < SCR_COLS ? col : (uint8_t)(SCR_COLS - 1);
    touched();
}

void bios_getcursor(uint8_t *row, uint8_t *col) {
    if (row) *row = scr.row;
    if (col) *col = scr.col;
}

void bios_writechar(uint8_t ch, uint8_t attr) {
    uint8_t *c = scr.cells + (scr.row * SCR_COLS + scr.col) * 2;
    c[0] = ch;
    c[1] = attr;
    touched();
}

void bios_writeglyph(uint8_t ch, uint16_t count) {
    // Runs on past the end of the line into the next ones, and stops at the end of the screen.
    int at = scr.row * SCR_COLS + scr.col, end = scr.rows * SCR_COLS;
    // Only the character byte changes; the cell keeps its attribute.
    for (int i = 0; i < count && at < end; i++, at++) scr.cells[2 * at] = ch;
    touched();
}

void bios_teletype(uint8_t ch) {
    switch (ch) {
    case 0x07:
        if (scr.bell) scr.bell();
        // The bell alters neither cell nor cursor, so nothing is marked dirty.
        return;
    case 0x08:
        // Moves left without erasing, and stays put in column 0.
        if (scr.col > 0) scr.col--;
        break;
    case 0x0D:
        scr.col = 0;
        break;
    case 0x0A:
        if (scr.row + 1 < scr.rows) scr.row++;
        else scr_scroll();
        break;
    default:
        scr.cells[(scr.row * SCR_COLS + scr.col) * 2] = ch;
        // Wraps as soon as the last column is filled, so a character in the bottom right cell
        // scrolls the screen at once.
        if (++scr.col == SCR_COLS) {
            scr.col = 0;
            if (scr.row + 1 < scr.rows) scr.row++;
            else scr_scroll();
        }
    }
    touched();
}

uint8_t bios_rows() { return (uint8_t)scr.rows; }
