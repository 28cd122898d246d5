// File transfer: the file buffer or a run of sectors to a file, files into the buffer.
#pragma once
#include <cstdint>

int putfile(const char *path, int options, int mask, int strip, int convert);
int getfile(const char *path, int options, int mask, int strip, int convert);
int putsects(const char *path, uint32_t first, int count);
// The commands p, Ctrl-P, i, Tab, I and P.
void transfercmd(int key);
