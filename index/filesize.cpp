// The size of a file: opened read-only, its length taken from a seek to the end.
#include "index/filesize.h"
#include "platform/dos.h"

int32_t filesize(const char *path)
{
    int h = -1;
    if (!path || dos_open(path, OPEN_READ, &h) != 0)
        return -1;
    uint32_t end = 0;
    int rc = dos_seek(h, SEEK_FROMEND, 0, &end);
    dos_close(h);
    return rc == 0 ? (int32_t)end : -1;
}
