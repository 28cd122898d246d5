// The program state of start-up and its start values.
#include "main/state.h"
#include <cstring>

// Holds the storage that start-up and the key commands share, and puts it back to its start values
// on request. Static initialisation already zeroes everything except homesector, which needs its
// explicit -1.
uint8_t drivetable[NDRIVETAB];
unsigned ndrives;
int startdrive;
char startdir[DIRLEN];
char curdir[DIRLEN];
char comspec[COMSPECLEN];
char promptenv[PROMPTLEN];
char inipath[PATHLEN];
char savepath[PATHLEN];
char findtext[FINDTEXTLEN];
char findshown[FINDTEXTLEN];
uint16_t findlen;
int startfind;
char startfile[STARTFILELEN];
int32_t homesector = -1;
unsigned curdircluster;
int saveonexit, restoreatstart, lines50, smallbuf;
uint32_t tags[NTAGS];

void statereset()
{
    memset(drivetable, 0, sizeof drivetable);
    ndrives = 0;
    startdrive = 0;
    // A zero first byte makes each string empty; older bytes may remain behind it.
    startdir[0] = curdir[0] = comspec[0] = promptenv[0] = 0;
    inipath[0] = savepath[0] = findtext[0] = findshown[0] = startfile[0] = 0;
    findlen = 0;
    startfind = 0;
    homesector = -1;
    curdircluster = 0;
    saveonexit = restoreatstart = lines50 = smallbuf = 0;
    memset(tags, 0, sizeof tags);
}
