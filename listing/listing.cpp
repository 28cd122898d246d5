// File listing: nothing is listed yet.
#include "listing/listing.h"

void listdir()
{
}

void printname(const char *name)
{
    (void)name;
}

void dircmd(int) {}
void listfilescmd(int) {}
void countcmd(int) {}
void chdircmd(int) {}
