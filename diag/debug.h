// The debug commands ('D' while "Debug" is on): heap status and counters, heap dumps
// with the check of released memory, the memory lister, heap minimise and grow.
#pragma once

void debugloop();               // returns when the user leaves with '.' or Esc
void heapwalk(int dump);        // 1: every block of both heaps; 0: the block counts only
// 0 lists 8 lines from an address asked for (or where the last listing ended); 1 to 4
// make ascii, byte, word or dword the list format.
void listmem(int format);

// List format, format cursor and list position back to their start values (tests);
// listreset is the lister's part of it.
void debugreset();
void listreset();
