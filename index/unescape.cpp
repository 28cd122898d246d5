// The backslash escapes of a find text, converted in place (the result is never longer
// than the text, so writing behind the reading point is safe).
#include "index/find.h"
#include "edit/hexpair.h"

static int ishex(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The byte of a one-letter escape, or -1 when the letter is none.
static int simple(int c)
{
    static const char from[] = "0\\abfnrtv";
    static const char to[] = {0x00, '\\', 0x07, 0x08, 0x0C, 0x0A, 0x0D, 0x09, 0x0B};
    for (int i = 0; from[i]; i++)
        if (from[i] == c) return (uint8_t)to[i];
    return -1;
}

uint16_t unescape(char *text)
{
    uint16_t in = 0, out = 0;
    while (text[in]) {
        char c = text[in++];
        if (c != '\\' || !text[in]) {       // a backslash that ends the text is itself
            text[out++] = c;
            continue;
        }
        char e = text[in++];
        int v = simple(e);
        if (v >= 0) {
            text[out++] = (char)v;
        } else if (e == 'x' && ishex(text[in])) {
            // Two digits, or the one that is there; the end of the text is never passed.
            char d1 = text[in++];
            char d2 = ishex(text[in]) ? text[in++] : '\r';
            text[out++] = (char)hexpair(d1, d2);
        } else {
            text[out++] = e;                // no escape: the character after the backslash
        }
    }
    text[out] = 0;
    return out;
}
