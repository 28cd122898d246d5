// File transfer: the file buffer or a run of sectors to a file, files into the buffer.
#pragma once
#include <cstdint>

int putfile(const char *path, int options, int mask, int strip, int convert);
int getfile(const char *path, int options, int mask, int strip, int convert);
int putsects(const char *path, uint32_t first, int count);
// The transfer commands.
void putcmd(int key);           // p with the option filter, Ctrl-P without
void insertcmd(int key);        // i with the option filter, Tab without
void insertcurrent(int key);    // I: the file owning the current cluster
void putsectscmd(int key);      // P
