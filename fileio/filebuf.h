// The file buffer: bytes collected from sectors and files, written out by the put commands.
// Appending never overwrites (new bytes go at filebuflen); unappending only lowers it.
#pragma once
#include <cstdint>

extern uint8_t *filebuf;
extern uint16_t filebuflen;     // bytes collected, 0 .. filebufmax
extern uint16_t filebufmax;     // capacity, fixed at start

void filebufreset();            // no buffer, nothing collected (start of a run, tests)

// Appends up to count bytes, as many as fit; returns how many were taken.
uint16_t bufappend(const uint8_t *bytes, uint16_t count);

// The file-buffer commands (C, the change editor on the buffer, is the editor's own).
void appendsector(int key);     // a
void appendcluster(int key);    // A
void appendbytes(int key);      // ^A
void unappendsector(int key);   // u
void unappendcluster(int key);  // U
void unappendbytes(int key);    // ^U
void emptybuf(int key);         // e asks first when "verify" is on, ^E does not
void getsectors(int key);       // g; ^G moves to the sector after them
void appendfiltered(int key);   // F6 strip, F7 convert, F8 mask, F9 the three settings
void bufview(int key);          // d dumps, v views, from the offset in viewpos
