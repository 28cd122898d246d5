// The change editor: nothing is edited yet.
#include "edit/change.h"

int changeedit(uint8_t *buf, uint16_t len, int radix)
{
    (void)buf;
    (void)len;
    (void)radix;
    return 0;
}
