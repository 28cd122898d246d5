// Questions and entry: yes/no, the one-line editor, numbers in a radix, the listing pause.
#pragma once
#include <cstdint>

// yesno options: 1 cursor back behind "? " after the answer, 2 back to the start of the
// question, 4 blank the line after a yes.
enum { YN_BEHIND = 1, YN_START = 2, YN_ERASE = 4 };
int yesno(const char *prompt, int options);         // 1 yes, 0 no

// getinput modes: bits 0x01 controls accepted, 0x02 blank ordinary, 0x04 comma ordinary;
// exactly 0x10 hex digits only, exactly 0x20 decimal digits only.
enum { IN_CTRL = 0x01, IN_BLANK = 0x02, IN_COMMA = 0x04, IN_HEX = 0x10, IN_DEC = 0x20,
       IN_TEXT = 0xC0, IN_FIND = 0xE6 };
// Results: a count of characters, IN_ENTER (Enter alone) or IN_CANCEL (Esc, Ctrl-C, or
// a blank/comma as first key). buf holds max + 1 bytes.
enum { IN_ENTER = -1, IN_CANCEL = -3 };
int getinput(char *buf, int max, int mode);

// 1 stored, 0 empty entry, -1 above the maximum, -3 cancelled.
int getnum(uint16_t *result, uint16_t max, int radix);
int getlong(uint32_t *result, uint32_t max, int radix);

// Two numbers on one line, each with its label (shown when "display" is on).
struct pairfield {
    const char *label;
    int max;                    // characters
};
enum { PAIR16 = 0, PAIR32 = 1 };
// PAIR16: first and second are uint16_t *; PAIR32: first is uint32_t * (prefilled by
// the caller), second uint16_t *. 1 when both fields were handled, 0 when abandoned.
int getpair(const pairfield *fields, void *first, uint16_t *second, int form);

int ndigits(uint16_t value, int radix);
int nldigits(uint32_t value, int radix);

void more();                    // "<more>", a key, then the place is blanked

// The long-listing convention, called after each line: when a key waits it is read
// (an extended key's second byte dropped); Esc answers 1 (stop), a blank calls more().
int listpoll();

void radixcmd();                // ',' toggles "radix" between 10 and 16
