// The sector buffers.
#include "diskio/buffers.h"

// Holds the shared sector buffer pointers; the reset forgets them without releasing memory.
uint8_t *secbuf;
uint8_t *undobuf;
uint8_t *storebuf;

void buffersreset()
{
    secbuf = undobuf = storebuf = nullptr;
}
