// File listing: the DOS directory, the indexed files, change directory.
#pragma once

void listdir();
void printname(const char *name);
// The commands F1 (directory), F2 (list the indexed files), F3 (count them), F4 (change
// directory).
void dircmd(int key);
void listfilescmd(int key);
void countcmd(int key);
void chdircmd(int key);
