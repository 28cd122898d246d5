// The saved-state file VORBIX.SAV: drive, sector, tags and find text.
#pragma once

int savestate(const char *path);            // 1 written, 0 not
int loadstate(const char *path, int mode);  // mode 0 restore, 1 show; 1 read, 0 not
// Restores after the question, as the restore command does (start-up uses it too).
void restorestate();
// The commands Y (restore), Ctrl-Y (save), y (show the saved state).
void restorecmd(int key);
void savecmd(int key);
void showstatecmd(int key);
