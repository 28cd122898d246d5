// One reset of everything, so that no test starts from what an earlier one left.
#include "support/reset.h"
#include "main/reset.h"
#include "platform/machine.h"

void vxreset()
{
    bios_reset();
    dos_reset();
    programreset();
}
