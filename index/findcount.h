// The counter of sectors done by a drive search, counting up in place after the mark.
#pragma once

struct findcounter {
    char digits[33];            // most significant first, as the number routines write them
    int n;                      // digits in use
    char top;                   // the highest digit of the radix the number routines take
    int changed;                // trailing digits the screen does not show yet
    int placed;                 // the screen shows the number at row, col
    int row, col;
    int inplace;                // the console is the BIOS screen
};

void countstart(findcounter &c, int radix);     // 0, nothing written yet
void countshow(findcounter &c);                 // the number on the screen, cursor on its first digit
void countup(findcounter &c);                   // one more
void countmoved(findcounter &c);                // other output moved the cursor: write it whole next
