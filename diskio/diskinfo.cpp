// The drive model and the position state.
#include "diskio/diskinfo.h"

drivemodel diskinfo;
uint32_t sector, prevsector, savedsector;
uint16_t track, head, tracksec;
int ioerror, redisplay;

void diskreset()
{
    diskinfo = drivemodel{};
    sector = prevsector = savedsector = 0;
    track = head = tracksec = 0;
    ioerror = redisplay = 0;
}
