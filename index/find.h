// Find: text on the drive or in the file buffer.
#pragma once

int findstring(int where, int ask, int nocase);
void findatstart();
// The commands f, '\' (drive) and F, Ctrl-F (file buffer).
void findcmd(int key);
