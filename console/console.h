// The console: three output/input hooks chosen once at start by the "i/o" setting
// (0 standard output stream, 1 DOS character output, 2 BIOS teletype), the cursor and
// line primitives, a few output helpers and the raw BIOS video and keyboard calls.
#pragma once
#include <cstdint>

typedef int (*cprint_fn)(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
typedef int (*cgetkey_fn)();
typedef int (*cputc_fn)(int ch);

extern cprint_fn cprint;        // formatted output; returns the characters produced
extern cgetkey_fn cgetkey;      // one key, 0..255; an extended key is 0, then its scan code
extern cputc_fn cputc;          // one character; returns it

enum { FILLLEN = 80, FMTLEN = 128 };

// Sets the hooks: mode 1 DOS, mode 2 BIOS, any other value the standard output stream.
void setio(int mode);
int iomode();                   // the mode setio chose (0, 1 or 2)

void center(const char *text);              // centred on an 80-column line, then a newline
void printlist(const char *const *list);    // each entry and a newline, up to a null entry
void printkeep(const char *text);           // writes text, cursor goes back where it was
char *fillstr(int count, int ch);           // count (cut to 79, negative as 0) copies

// Flag non-zero: keeps the cursor position in the single slot and returns it (row << 8 |
// column). Flag zero: moves the cursor to the kept position (and returns it).
int savecursor(int flag);
void getcursor(int *row, int *col);         // row as a signed byte, column unsigned
void setcursor(int row, int col);
uint16_t cursorpos();                       // row << 8 | column
void eraseline();                           // 79 blanks from the cursor; cursor stays

// Register-level shims of INT 10h and INT 16h over the typed BIOS services.
// Video: AH 02h set cursor (DH row, DL column), 03h read cursor (into DX, returned in
// the optional dx), 09h char+attr (AL, BL; CX count), 0Ah glyphs (AL, CX count),
// 0Eh teletype (AL). Keyboard: AH 00h read key (returned in AX), 01h key waiting.
uint16_t vidcall(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t *dxout = nullptr);
uint16_t kbdcall(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx);

// Clean console state (hooks unset, cursor slot 0), for tests.
void consolereset();
