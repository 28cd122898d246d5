// File listing: nothing is listed yet.
#include "listing/listing.h"

void listdir()
{
}

void printname(const char *name)
{
    (void)name;
}

void listcmd(int key)
{
    (void)key;
}
