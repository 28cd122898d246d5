// Two hexadecimal digits as a byte.
#include "edit/hexpair.h"

static int digit(int c)
{
    if (c >= 'a' && c <= 'z') c -= 0x20;
    return c <= '9' ? c - 0x30 : c - 0x37;
}

uint8_t hexpair(int c1, int c2)
{
    if (c2 == '\r') {
        c2 = c1;
        c1 = '0';
    }
    return (uint8_t)(16 * digit(c1) + digit(c2));
}
