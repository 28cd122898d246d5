// The saved-state file VORBIX.SAV: drive, sector, tags and find text.
#pragma once
#include <cstddef>

enum { STATEBYTES = 109 };                  // the items after the header line
extern const char statedate[];              // the build date of the header, "Mar 30 1995"

// 1 written, 0 not (reported on the standard error stream with the path).
int savestate(const char *path);
// Mode 0 restores into the program's variables, mode 1 shows the file; 1 read, 0 not.
// Only a whole saved state is taken: a file cut short, or not written by a save, is
// reported and changes nothing; a missing file is silent.
int loadstate(const char *path, int mode);
// Restores after the question, as the restore command does (start-up uses it too).
void restorestate();
// The commands Y (restore), Ctrl-Y (save), y (show the saved state).
void restorecmd(int key);
void savecmd(int key);
void showstatecmd(int key);
// len bytes of a find text as they can be shown and typed again (\\, \xHH for bytes that
// are not printable), cut to size - 1 characters.
void findshow(char *dst, size_t size, const char *src, size_t len);
