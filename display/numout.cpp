// Number output in the current radix: upper-case digits, through cputc.
#include "display/display.h"
#include "console/console.h"
#include "console/prompts.h"

// Writes v in the radix, most significant digit first; returns the digit count.
int putlnum(uint32_t v, int radix)
{
    char digits[33];                    // radix 2 needs 32 digits
    int n = 0;
    uint32_t r = radix < 2 ? 10 : (uint32_t)radix;
    do {
        uint32_t d = v % r;
        digits[n++] = (char)(d < 10 ? '0' + d : d + 55);
        v /= r;
    } while (v != 0 && n < 32);
    for (int i = n - 1; i >= 0; i--) cputc((unsigned char)digits[i]);
    return n;
}

int putnum(uint16_t v, int radix)
{
    return putlnum(v, radix);
}

int putnumz(uint16_t v, int width, int radix)
{
    for (int pad = width - ndigits(v, radix); pad > 0; pad--) cputc('0');
    return putnum(v, radix);
}

int putlnumb(uint32_t v, int width, int radix)
{
    for (int pad = width - nldigits(v, radix); pad > 0; pad--) cputc(' ');
    return putlnum(v, radix);
}
