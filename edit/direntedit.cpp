// The directory-entry editor: nothing is edited yet.
#include "edit/direntedit.h"

int direntedit(uint8_t *buf, uint16_t len)
{
    (void)buf;
    (void)len;
    return 0;
}
