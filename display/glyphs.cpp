// The character column of the dumps, and the glyph writes that bypass the console hooks.
#include "display/glyphs.h"
#include "config/settings.h"
#include "console/console.h"
#include "platform/rtl.h"

// Hook output still waiting in the stream must reach the screen before the glyphs that
// follow it, or the two arrive out of order.
void glyphsync()
{
    rt_fflush(rt_stdout);
}

// A bare glyph at the cursor, then one column on; at the last column (or when nl is set)
// a newline instead, as the screen would wrap.
void glyphput(uint8_t ch, int nl)
{
    vidcall((uint16_t)(0x0A00 | ch), 0, 1, 0);
    uint16_t pos = cursorpos();
    int row = pos >> 8, col = pos & 0xFF;
    if (nl || col >= 79)
        cputc('\n');
    else
        setcursor(row, col + 1);
}

void diskchar(uint8_t b)
{
    if (setval("filter")) {
        cputc(b >= 0x20 && b <= 0xFE ? b : '.');
    } else if (b < 0x20) {
        glyphsync();
        glyphput(b, 0);
    } else {
        cputc(b);
    }
}

unsigned disktext(const char *text, unsigned max)
{
    unsigned n = 0;
    for (; text && n < max && text[n]; n++) diskchar((uint8_t)text[n]);
    return n;
}

void glyphcolumn(const uint8_t *bytes, unsigned n, int full24)
{
    if (setval("filter")) {
        for (unsigned i = 0; i < n; i++) {
            uint8_t b = bytes[i];
            cputc(b >= 0x20 && b <= 0xFE ? b : '.');
        }
        return;
    }
    glyphsync();
    for (unsigned i = 0; i < n; i++) {
        uint8_t b = bytes[i];
        if (b == 0x00 || b == 0xFF) b = '.';
        glyphput(b, full24 && i == 23);
    }
}
