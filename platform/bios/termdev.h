// The terminal behind the screen (platform only): the ncursesw renderer and raw key bytes.
#pragma once
#include <cstddef>
#include <cstdint>

// There is a terminal (/dev/tty) and TERM names a type that cannot show the screen: 1.
int term_check();
int term_open(int *rows);          // 0 when the terminal is ours; *rows: its height when 25..50
int term_active();                 // a terminal is attached (also while suspended)
void term_close();                 // give it back as it was found (idempotent)
void term_emergency();             // the same from a signal handler: termios and modes only
void term_frame();                 // draw the changed lines and the cursor now
void term_tick();                  // output streams: a frame when the last is ~30 ms old
// Bytes typed, waiting up to timeout_ms (-1: until some come). 0: none (or interrupted),
// -1: the terminal is gone.
int term_read(uint8_t *buf, size_t max, int timeout_ms);
void term_flushinput();            // drops what the terminal has not delivered yet
long term_frames();                // frames drawn since term_open
long long term_mingap();           // shortest time between two frames, ns (-1: fewer than two)
int term_escdelay();               // ms to wait after an Esc for the rest of a sequence
