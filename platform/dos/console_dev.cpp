// The CON device: bytes written to the console go through the teletype. A tab moves to the
// next multiple of 8 as DOS's console output does.
#include "platform/dos/console_dev.h"
#include "platform/bios.h"
#include "platform/bios/screen.h"

void condev_write(const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; i++) {
        if (p[i] == '\t') {
            int k = 8 - scr.col % 8;
            while (k-- > 0) bios_teletype(' ');
        } else {
            bios_teletype(p[i]);
        }
    }
}
