// The program state of start-up: drives, paths, start options and tags.
// Global for the whole run; statereset gives their start values.
#pragma once
#include <cstdint>

enum {
    NDRIVETAB = 27,             // index 1 = A: .. 26 = Z:; 0 unused
    DIRLEN = 130, COMSPECLEN = 80, PROMPTLEN = 40, PATHLEN = 80,
    FINDTEXTLEN = 64, STARTFILELEN = 72, NTAGS = 10,
};

extern uint8_t drivetable[NDRIVETAB];   // 1 where DOS accepts the drive
extern unsigned ndrives;
extern int startdrive;                  // 1 = A:
extern char startdir[DIRLEN];           // "A:\DIR" at start; made current again at exit
extern char curdir[DIRLEN];             // "A:\DIR" as last read
extern char comspec[COMSPECLEN];
extern char promptenv[PROMPTLEN];       // "PROMPT=...(VX)"
extern char inipath[PATHLEN];
extern char savepath[PATHLEN];
extern char findtext[FINDTEXTLEN];      // the last find text, prepared (escapes converted)
extern char findshown[FINDTEXTLEN];     // the same as it is shown when Enter reuses it
extern uint16_t findlen;                // bytes of the prepared text; 0 none yet
extern int startfind;                   // 0, 1 (/f), 2 (/f then +f)
extern char startfile[STARTFILELEN];    // /s file
extern int32_t homesector;              // -1 none
extern unsigned curdircluster;
extern int saveonexit, restoreatstart, lines50, smallbuf;
extern uint32_t tags[NTAGS];            // 0 unset

void statereset();
