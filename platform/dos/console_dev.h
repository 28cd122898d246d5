// The CON device: what handles 1 and 2 write to when they are the console.
#pragma once
#include <cstdint>
#include <cstddef>

// Bytes through the teletype of the screen (bell, BS, CR and LF act; others are shown).
void condev_write(const uint8_t *p, size_t n);
