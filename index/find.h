// Find: text on the drive or in the file buffer.
#pragma once

int findstring(int where, int ask, int nocase);
void findatstart();
// The find commands: on the drive (f; '\' ignores case) and in the file buffer (F;
// Ctrl-F ignores case).
void finddiskcmd(int key);
void findbufcmd(int key);
