// DOS directory lookups: neutral answers until the lookups are built.
#include "index/doslookup.h"
#include "diskio/diskinfo.h"

void getvolume(char *dest)
{
    (void)dest;
}

uint16_t filecluster(const char *name)
{
    (void)name;
    return 0;
}

uint32_t cwdsector()
{
    return diskinfo.rootsec;
}

int findentry(const char *name, uint8_t *entry)
{
    (void)name;
    (void)entry;
    return 0;
}
