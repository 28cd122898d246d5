// The BIOS half as the host starts, stops and scripts it.
#pragma once
#include <cstddef>
#include <cstdint>

// Parses key notation and queues the keys as typed before the keyboard is read.
// Returns 0, or 1 with a message in err (an unknown <name>).
int keys_script(const char *notation, char *err, size_t errlen);
// Gives the terminal back (idempotent); completes the screen log.
void bios_stop();
// Resets screen, keyboard, memory map and heap to a clean machine (tests).
void bios_reset(int rows = 25, uint32_t memorykb = 640);

// The sleep behind bios_wait. A test puts a recorder here to see the waits asked for
// instead of timing them.
extern void (*bios_sleep)(uint32_t usec);
