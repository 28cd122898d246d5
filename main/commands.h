// The movement commands, the sector-buffer and drive commands, the views, tracking and
// the settings' commands, called by the dispatch table with the key.
#pragma once

// Movement.
void nextsector(int key);
void backsector(int key);
void nextcluster(int key);
void backcluster(int key);
void nexttrack(int key);
void backtrack(int key);
void nexthead(int key);
void movesectors(int key);      // '+', '=' ahead, '-' back
void setposition(int key);
void setcluster(int key);
void setsector(int key);
void rootdir(int key);
void homeposition(int key);
void endsector(int key);
void goback(int key);
void tagsector(int key);
void gototag(int key);          // '0'..'9'
void listtags(int key);
void nextfileclust(int key);
void backfileclust(int key);
void homefile(int key);
void endfile(int key);
void nextfree(int key);
void backfree(int key);
void gotofile(int key);

// Sector buffer and drive.
void changesector(int key);
void editdirent(int key);
void killchanges(int key);
void storesector(int key);
void retrievesector(int key);
void writesector(int key);
void rereadsector(int key);
void logdisk(int key);
void relogdrive(int key);
void filtertoggle(int key);
void shellcmd(int key);

// The views of the current sector and the initialisation file (the range commands are
// the display's rangecmd, the file-buffer views fileio's bufview).
void redraw(int key);           // space: the sector again
void restview(int key);         // Enter: the rest of a partial view
void partialview(int key);      // Shift-F1: the first 128 bytes as a dump
void fullview(int key);         // Shift-F2: the whole sector as a dump
void textview(int key);         // Shift-F3, Ctrl-V: the sector as text
void entryview(int key);          // Shift-F4: the sector as directory entries
void bootview(int key);         // Shift-F5: the sector as a boot record
void layouthelp(int key);       // Shift-F6
void statuscmd(int key);        // Ctrl-J: the status line
void statscmd(int key);         // Backspace: the drive statistics
void inicmd(int key);           // x: the initialisation file

// Tracking and the cluster maps: Ctrl-T (track), 'm' (map the file), 'M' (map free space).
void trackfilecmd(int key);
void mapfilecmd(int key);
void mapfreecmd(int key);

// The settings: the Alt toggles, 'Z' shows the parameters, 'z' sets them.
void altcmd(int key);
void showparams(int key);
void setparams(int key);
