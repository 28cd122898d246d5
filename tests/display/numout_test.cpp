// Number output: digits, padding and the counts the routines answer.
#include "capture.h"

namespace {

// Checks four number routines through one table, where a row selects the routine and gives its
// arguments, the expected text and the expected return value. The test empties the capture before
// each row, makes the call and compares both results. The return value counts digits without
// padding: 0x1A in width 4 is written as 001A but answers 2.
struct numcase {
    const char *what;
    int routine;            // 0 putnum, 1 putlnum, 2 putnumz, 3 putlnumb
    uint32_t value;
    // A minimum, not a limit: 12345 in width 3 is still written in full. Routines 0 and 1 take no
    // width, so their rows hold 0.
    int width;
    int radix;
    const char *text;
    int result;
};

const numcase numcases[] = {
    // what                      routine value        width radix text           result
    {"zero",                     0, 0,            0,  10, "0",            1},
    {"16-bit max in hex",        0, 65535,        0,  16, "FFFF",         4},
    {"upper-case digits",        0, 0xABCD,       0,  16, "ABCD",         4},
    {"radix 2",                  0, 255,          0,  2,  "11111111",     8},
    {"radix 26 top digit",       0, 25,           0,  26, "P",            1},
    {"32-bit max decimal",       1, 4294967295u,  0,  10, "4294967295",   10},
    {"32-bit max binary",        1, 4294967295u,  0,  2,
     "11111111111111111111111111111111", 32},
    {"100000 in hex",            1, 100000,       0,  16, "186A0",        5},
    {"zero padded",              2, 0x1A,         4,  16, "001A",         2},
    {"prompt width decimal",     2, 0,            5,  10, "00000",        1},
    {"wider than the width",     2, 12345,        3,  10, "12345",        5},
    {"blank padded",             3, 42,           6,  10, "    42",       2},
    {"blank padded too wide",    3, 1234567,      3,  10, "1234567",      7},
    {"blank padded hex",         3, 0xFFFFF,      8,  16, "   FFFFF",     5},
};

class numout : public displaytest {};

TEST_F(numout, WritesDigitsAndCounts)
{
    for (const numcase &c : numcases) {
        clear();
        int r = 0;
        switch (c.routine) {
        // Routines 0 and 2 are handed 16 bits, so a row value above 65535 would be cut by the
        // cast.
        case 0: r = putnum((uint16_t)c.value, c.radix); break;
        case 1: r = putlnum(c.value, c.radix); break;
        case 2: r = putnumz((uint16_t)c.value, c.width, c.radix); break;
        case 3: r = putlnumb(c.value, c.width, c.radix); break;
        }
        EXPECT_EQ(out(), c.text) << c.what;
        EXPECT_EQ(r, c.result) << c.what;
    }
}

}  // namespace
