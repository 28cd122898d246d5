// The file buffer: allocated at start; its commands come later.
#include "fileio/filebuf.h"

uint8_t *filebuf = nullptr;
uint16_t filebuflen = 0;
uint16_t filebufmax = 0;

void filebufreset()
{
    filebuf = nullptr;
    filebuflen = filebufmax = 0;
}

void filebufcmd(int key)
{
    (void)key;
}
