// File listing: the DOS directory, the indexed files, change directory.
#pragma once

void listdir();
void printname(const char *name);
// The commands F1 (directory), F2 (list files), F3 (count), F4 (change directory).
void listcmd(int key);
