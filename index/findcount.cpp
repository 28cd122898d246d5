// The counter of a drive search. It is written for every sector, so it must cost next
// to nothing: the digits are kept as text and counted up without division, and on the
// BIOS console a step rewrites only the digits that changed, at their place, leaving
// the screen and the cursor as the whole number and its backspaces would. Where that
// cannot be done (output through the standard output or DOS, which may go to a file; a
// number reaching the last column, where the teletype wraps) a step writes the whole
// number and backspaces over it.
#include "index/findcount.h"
#include "console/console.h"

void countstart(findcounter &c, int radix)
{
    c.digits[0] = '0';
    c.n = 1;
    int base = radix < 2 ? 10 : radix;
    c.top = (char)(base <= 10 ? '0' + base - 1 : base - 1 + 55);
    c.changed = c.n;
    c.placed = 0;
    c.inplace = iomode() == 2;
}

void countup(findcounter &c)
{
    int i = c.n - 1;
    for (; i >= 0; i--) {
        char d = c.digits[i];
        if (d != c.top) {
            c.digits[i] = d == '9' ? 'A' : (char)(d + 1);
            break;
        }
        c.digits[i] = '0';
    }
    if (i < 0) {                // one digit more: 99 to 100
        if (c.n == (int)sizeof c.digits) return;   // past 32 bits: cannot happen
        for (int k = c.n; k > 0; k--) c.digits[k] = c.digits[k - 1];
        c.digits[0] = '1';
        c.n++;
        i = 0;
    }
    if (c.n - i > c.changed) c.changed = c.n - i;
}

void countmoved(findcounter &c)
{
    c.placed = 0;
}

void countshow(findcounter &c)
{
    if (c.placed) {
        setcursor(c.row, c.col + c.n - c.changed);
        for (int i = c.n - c.changed; i < c.n; i++) cputc(c.digits[i]);
        setcursor(c.row, c.col);
    } else {
        getcursor(&c.row, &c.col);
        for (int i = 0; i < c.n; i++) cputc(c.digits[i]);
        for (int i = 0; i < c.n; i++) cputc('\b');
    }
    c.changed = 0;
    // The next number has at most one digit more, which must end before the last column.
    c.placed = c.inplace && c.col + c.n <= 78;
}
