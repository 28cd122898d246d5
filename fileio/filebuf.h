// The file buffer: bytes collected from sectors and files, written out by the put commands.
// Appending never overwrites (new bytes go at filebuflen); unappending only lowers it.
#pragma once
#include <cstdint>

extern uint8_t *filebuf;
extern uint16_t filebuflen;     // bytes collected, 0 .. filebufmax
extern uint16_t filebufmax;     // capacity, fixed at start

// Appends up to count bytes, as many as fit; returns how many were taken.
uint16_t bufappend(const uint8_t *bytes, uint16_t count);

// The commands, each called with its key.
void appendsector(int key);     // a
void appendcluster(int key);    // A
void appendbytes(int key);      // Ctrl-A
void getsectors(int key);       // g, Ctrl-G
void appendfilter(int key);     // F6 strip, F7 convert, F8 mask, F9 the three settings
void unappend(int key);         // u sector, U cluster, Ctrl-U bytes
void emptybuf(int key);         // e (asks when "verify" is on), Ctrl-E

// The file-buffer commands by key: a A ^A u U ^U e ^E g ^G F6..F9.
void filebufcmd(int key);
