// The keyboard's queues (platform only): keys of the script and keys typed on the terminal.
#pragma once
#include <cstdint>

void kbd_reset();                  // empties every queue and forgets the terminal's bytes
int kbd_scriptleft();              // scripted keys not yet read (tests)
[[noreturn]] void kbd_inputended();
// The DOS console's view of the keyboard (08h, 0Bh, 0Ch live in DOS on top of these).
int kbd_getch();                   // the character, or 0 and then the scan code; -1 for Ctrl-C
int kbd_hit();                     // 1 when a key is waiting
// Polls that may answer "no key" without a look (a batch of them costs a count each);
// kbd_hit sets it, anything that may bring a key clears it.
extern int kbd_quiet;
void kbd_flush();                  // empties the type-ahead
