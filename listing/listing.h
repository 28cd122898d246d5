// File listing: the DOS directory, the indexed files, change directory.
#pragma once

void listdir();                 // the DOS current directory of the current drive
void printname(const char *name);   // an 8.3 name in 13 columns
// The commands F1 (directory), F2 (list files), F3 (count), F4 (change directory).
void dircmd(int key);
void listfilescmd(int key);
void countfilescmd(int key);
void chdircmd(int key);
