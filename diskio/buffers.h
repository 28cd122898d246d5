// The sector buffers: the current sector, its copy as last read, and the store slot.
// Taken at start (and resized when a drive of another sector size is logged).
#pragma once
#include <cstdint>

extern uint8_t *secbuf;         // the current sector (secsize bytes)
extern uint8_t *undobuf;        // the sector as last read, or null
extern uint8_t *storebuf;       // store and retrieve, or null

void buffersreset();            // all three null (start of a run, tests)
