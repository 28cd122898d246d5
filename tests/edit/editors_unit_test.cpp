// The editors in process on a clean virtual PC: the field editors on one entry (the words
// they store, the key they end with), the entry editor on a screen that has not scrolled,
// and 'C' on the file buffer.
#include "console/support.h"
#include "edit/change.h"
#include "edit/direntedit.h"
#include "edit/direntfields.h"
#include "display/display.h"
#include "fileio/filebuf.h"
#include "index/track.h"
#include "platform/bios.h"
#include <cstring>

namespace {

unsigned word(const uint8_t *p) { return p[0] | p[1] << 8; }

const unsigned DAY3 = 21 << 9 | 2 << 5 | 3;        // 02/03/2001
// Seven bits hold years up to 2107, but two typed digits are read as 1980 to 2079, so such a year
// can be kept and not typed.
const unsigned Y2085 = 105 << 9 | 6 << 5 | 7;      // 06/07/2085

struct numrow {
    const char *what;
    int date;                   // 1 the date field, 0 the time field
    unsigned before;
    const char *keys;
    unsigned after;
    uint16_t ends;              // the key the field returns
};

// Each digit replaces the one under the cursor and the whole field is stored again. 39 hours keep
// five bits, 39 - 32 = 7. After 123195 the cursor stays on the last digit, so the 4 replaces the 5
// and the year is 1994, stored as 14. In the 2085 row, 6 over the last digit makes 86, read as
// 1986 and stored as 6.
const numrow numrows[] = {
    {"2 3 5 9 5 8: the count 58 is cut to 26, then Right", 0, 0, "235958", 23 << 11 | 59 << 5 | 26,
     KEY_RIGHT},
    {"hours are cut to the field, not limited: 39 is 7", 0, 10 << 11, "39<Esc>", 7 << 11, 0},
    {"Backspace at the first digit is ignored, Left there leaves", 0, 0x1234, "<BS><Left>", 0x1234,
     KEY_LEFT},
    {"moves skip the colon both ways", 0, 10 << 11 | 20 << 5, "<Right><Right><BS>5<S-Tab>",
     15 << 11 | 20 << 5, KEY_STAB},
    {"1 2 3 1 9 5 is 12/31/1995 and Right at the end stays", 1, DAY3, "123195<Right>4<Tab>",
     14 << 9 | 12 << 5 | 31, KEY_TAB},
    {"year 80 is 1980", 1, DAY3, "<Right><Right><Right><Right>80<Enter>", 0 << 9 | 2 << 5 | 3,
     KEY_ENTER},
    {"year 99 is 1999", 1, DAY3, "<Right><Right><Right><Right>99<Down>", 19 << 9 | 2 << 5 | 3,
     KEY_DOWN},
    {"year 00 is 2000", 1, DAY3, "<Right><Right><Right><Right>00<Up>", 20 << 9 | 2 << 5 | 3, KEY_UP},
    {"year 05 is 2005", 1, DAY3, "<Right><Right><Right><Right>05<Tab>", 25 << 9 | 2 << 5 | 3,
     KEY_TAB},
    {"year 79 is 2079", 1, DAY3, "<Right><Right><Right><Right>79<Tab>", 99 << 9 | 2 << 5 | 3,
     KEY_TAB},
    {"a day typed keeps a year beyond 2079", 1, Y2085, "<Right><Right>15<Tab>", 105 << 9 | 6 << 5 | 15,
     KEY_TAB},
    {"its year typed is read with the window", 1, Y2085, "<Right><Right><Right><Right><Right>6<Tab>",
     6 << 9 | 6 << 5 | 7, KEY_TAB},
    {"letters are ignored", 1, DAY3, "ab<Left>", DAY3, KEY_LEFT},
};

TEST(direntfields, timeanddate)
{
    for (const numrow &row : numrows) {
        SCOPED_TRACE(row.what);
        cleanmachine();
        uint8_t entry[32] = {};
        unsigned off = row.date ? DE_DATE : DE_TIME;
        entry[off] = (uint8_t)row.before;
        entry[off + 1] = (uint8_t)(row.before >> 8);
        typekeys(row.keys);
        // The field editor is called directly, so the test has to put the cursor on the field's
        // first digit itself.
        setcursor(5, row.date ? 43 : 32);
        uint16_t k = row.date ? datefield(dirfield{}, entry, DIRENT_USED)
                              : timefield(dirfield{}, entry, DIRENT_USED);
        EXPECT_EQ(k, row.ends);
        EXPECT_EQ(word(entry + off), row.after) << std::hex << word(entry + off);
    }
}

struct textrow {
    const char *what;
    const char *keys;
    const char *name;           // the 8 bytes after
    uint16_t ends;
};

// In the row that ends with KEY_BS, x goes to the second position and the cursor to the third; two
// Lefts lead to the first, and the Backspace there leaves.
const textrow textrows[] = {
    {"eight characters fill the name and end it with Right", "AUTOEXEC", "AUTOEXEC", KEY_RIGHT},
    {"? and the space bar are refused, lower case and . are kept", "?<Space>a.b<Tab>", "a.bLO   ",
     KEY_TAB},
    {"Left and Backspace at the first position leave", "<Right>x<Left><Left><BS><BS>", "HxLLO   ",
     KEY_BS},
    {"Right at the last position leaves", "<Right><Right><Right><Right><Right><Right><Right><Right>",
     "HELLO   ", KEY_RIGHT},
    {"a character at the last position ends the field", "<Right><Right><Right><Right><Right><Right>"
     "<Right>Z", "HELLO  Z", KEY_RIGHT},
    {"Esc ends with 0: the field starts again", "x<Esc>", "xELLO   ", 0},
    {"function keys and the keypad type nothing", "<F1><S-F2><Home>q<Up>", "qELLO   ", KEY_UP},
};

TEST(direntfields, name)
{
    const dirfield name = {9, textfield, DE_NAME, 8};
    for (const textrow &row : textrows) {
        SCOPED_TRACE(row.what);
        cleanmachine();
        uint8_t entry[32];
        memcpy(entry, "HELLO   TXT", 11);
        typekeys(row.keys);
        setcursor(5, 9);
        EXPECT_EQ(textfield(name, entry, DIRENT_USED), row.ends);
        EXPECT_EQ(std::string((char *)entry, 8), row.name);
    }
}

// The screen has not scrolled yet: the entry line is row 4, not the row the editor was
// started on, and every edit lands on it.
TEST(direntedit, editsontheentryrowofascreennotyetfull)
{
    cleanmachine();
    uint8_t sec[64] = {};
    memcpy(sec, "HELLO   TXT\x01", 12);
    sec[24] = (uint8_t)DAY3;
    sec[25] = (uint8_t)(DAY3 >> 8);
    memcpy(sec + 32, "README     \x20", 12);
    // ABC makes HELLO into ABCLO, X makes TXT into XXT, and Space clears R. 12 sets the hours. In
    // the date, 1 makes month 02 into 12; of the five Rights the last one stays on the final
    // digit, where 9 makes year 01 into 09. Esc keeps these digits, and five S-Tabs lead back to
    // field 0.
    typekeys("<Tab>ABC<Tab>X<Tab><Space><Tab>12<Tab>1<Right><Right><Right><Right><Right>9<Esc>"
             "<S-Tab><S-Tab><S-Tab><S-Tab><S-Tab>");
    typekeys("<Down>.");
    direntedit(sec, sizeof sec);
    EXPECT_EQ(trimmed(screenrow(0)), "");
    EXPECT_EQ(trimmed(screenrow(2)),
              "         File           Attr    Time       Date       Cluster      Size");
    EXPECT_EQ(trimmed(screenrow(4)),
              "001      ABCLO   .XXT   _____   12:00:00   12/03/09         0         0");
    EXPECT_EQ(trimmed(screenrow(5)),
              "002      README  .      ____A   00:00:00   00/00/80         0         0");
    // The length of 12 takes in the attribute byte, which must be 0 now that R is cleared.
    EXPECT_EQ(std::string((char *)sec, 12), std::string("ABCLO   XXT\0", 12));
    EXPECT_EQ(word(sec + 22), 12u << 11);
    EXPECT_EQ(word(sec + 24), 29u << 9 | 12 << 5 | 3);
}

// 'C' edits the file buffer at its own locations, even while a file is tracked: the
// offsets of the tracked file say nothing about the buffer's bytes.
TEST(changeedit, filebufferkeepsitsownlocations)
{
    cleanmachine();
    uint8_t buf[3] = {'a', 'b', 'c'};
    filebuf = buf;
    filebuflen = 3;
    tracking = 1;
    // With three bytes a location is one digit, so neither 2 nor =0 needs Enter. 41 is stored at
    // 2, the last location, and the editor wraps to 0; =0 stays there, ^z stores 0x1A, and '.'
    // ends at location 1.
    typekeys("241=0^z.");
    changefilebuf('C');
    tracking = 0;
    // buf is local, so the global pointer must not outlive this test.
    filebuf = nullptr;
    filebuflen = 0;
    // The literal is split because b and A are hex digits and would be read as part of the \x1a
    // escape.
    EXPECT_EQ(std::string((char *)buf, 3), std::string("\x1a" "bA"));
    EXPECT_EQ(trimmed(screenrow(0)), " change file buffer from 2");
    EXPECT_EQ(trimmed(screenrow(2)), "2: 63 'c'  41");
    EXPECT_EQ(trimmed(screenrow(4)), "0: 61 'a'  =0");
    EXPECT_EQ(trimmed(screenrow(5)), "0: 61 'a'  ^Z");
    EXPECT_EQ(trimmed(screenrow(6)), "1: 62 'b'");
}

}  // namespace
