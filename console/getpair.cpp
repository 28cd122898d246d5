// Two numbers on one line: append bytes (16-bit form) and put sectors (32-bit form).
#include "console/prompts.h"
#include "config/settings.h"
#include "console/console.h"
#include <cstdlib>

int getpair(const pairfield *fields, void *first, uint16_t *second, int form)
{
    int radix = settings[ST_RADIX].value;
    int display = settings[ST_DISPLAY].value;
    int base = radix == 16 ? 16 : 10;
    for (int f = 0; f < 2; f++) {
        char text[12];
        int max = fields[f].max;
        // Leaves room for the terminating zero: at most 11 characters, whatever the field asks
        // for.
        if (max > (int)sizeof text - 1) max = sizeof text - 1;
        if (display) cprint("%s", fields[f].label);
        int r = getinput(text, max, radix == 16 ? IN_HEX : IN_DEC);
        if (form == PAIR32 && f == 0) {
            uint32_t *v = (uint32_t *)first;
            // Cancelling the first 32-bit number keeps the value the caller passed in and shows
            // it, so *first must be set before the call.
            if (r == IN_CANCEL) {
                cprint("%lu", (unsigned long)*v);
            } else if (r < 1) {
                return 0;
            } else {
                int r32 = radix >= 2 && radix <= 36 ? radix : 10;
                *v = (uint32_t)strtoul(text, nullptr, r32);
            }
        } else {
            // Giving up on the second number returns 0 with the first already stored.
            if (r < 1) return 0;
            uint16_t v = (uint16_t)strtoul(text, nullptr, base);
            // The form decides the width written through first, so the caller's variable must
            // match it.
            if (f == 0) *(uint16_t *)first = v;
            else *second = v;
        }
        if (f == 0 && !display) cputc(',');
    }
    return 1;
}
