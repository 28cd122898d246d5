// Find: nothing is searched yet.
#include "index/find.h"

int findstring(int where, int ask, int nocase)
{
    (void)where;
    (void)ask;
    (void)nocase;
    return -2;
}

void findatstart()
{
}

void findcmd(int key)
{
    (void)key;
}
