// Find: nothing is searched yet.
#include "index/find.h"
#include "diskio/buffers.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"

int findstring(int where, int ask, int nocase)
{
    (void)where;
    (void)ask;
    (void)nocase;
    return -2;
}

// The start-up find begins at the root directory; until the search exists, that is
// where the start position stays (so the first view shows a sector that was read).
void findatstart()
{
    diskio(SET_SECTOR, (int32_t)diskinfo.rootsec, secbuf);
}

void finddiskcmd(int) {}
void findbufcmd(int) {}
