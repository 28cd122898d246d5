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

void appendsector(int) {}
void appendcluster(int) {}
void appendbytes(int) {}
void unappendsector(int) {}
void unappendcluster(int) {}
void unappendbytes(int) {}
void emptybuf(int) {}
void getsectors(int) {}
void appendfiltered(int) {}
