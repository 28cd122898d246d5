// The keyboard's queues (platform only): keys of the script and keys typed on the terminal.
#pragma once
#include <cstdint>

void kbd_reset();                  // empties every queue and forgets the terminal's bytes
int kbd_scriptleft();              // scripted keys not yet read (tests)
[[noreturn]] void kbd_inputended();
