// The saved state: not written or read yet.
#include "config/savestate.h"

int savestate(const char *path)
{
    (void)path;
    return 0;
}

int loadstate(const char *path, int mode)
{
    (void)path;
    (void)mode;
    return 0;
}

void restorestate()
{
}

void restorecmd(int) {}
void savecmd(int) {}
void showstatecmd(int) {}
