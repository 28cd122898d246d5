// The file buffer: bytes collected from sectors and files, written out by the put commands.
#pragma once
#include <cstdint>

extern uint8_t *filebuf;
extern uint16_t filebuflen;     // bytes collected, 0 .. filebufmax
extern uint16_t filebufmax;     // capacity, fixed at start

void filebufreset();            // no buffer, nothing collected (start of a run, tests)

// The file-buffer commands, by key: a A ^A u U ^U e ^E g ^G F6..F9 C.
void filebufcmd(int key);
