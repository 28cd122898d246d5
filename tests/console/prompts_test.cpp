// The prompts: the line editor, number entry, yes/no and the listing pause.
#include "support.h"
#include "console/prompts.h"
#include <cstring>

namespace {

// Selects the function a row drives, and with it the meaning of arg and max.
enum kind { INPUT, NUM, LONG, YESNO };

struct entrycase {
    const char *what;
    kind k;
    const char *keys;           // typed; the key after them is 'z'
    int arg;                    // getinput: mode; numbers: radix; yesno: options
    uint32_t max;               // getinput: maximum length; numbers: maximum value
    // getinput gives the length or one of the IN_ codes. The number readers give 1 for a stored
    // value, 0 for an empty entry, -1 for one that is refused and IN_CANCEL for a cancelled one.
    int result;
    const char *text;           // getinput: the buffer afterwards
    uint32_t value;             // numbers: the stored value
    // 'z' means the prompt used up all its keys. Anything else is a typed key it left unread: with
    // a maximum of 3, "abcd" ends by itself after c and leaves 'd'.
    int nextkey;                // what the next reader gets
};

// An entry ends without Enter once it is as long as it may get. For numbers that length follows
// from the maximum: 255 has three decimal digits, so "1000" ends as 100 and leaves '0', while
// "256" fits but is too large and gives -1. The maximum itself is allowed, as 2880 shows. A blank
// or comma ends a plain text that has characters but cancels an empty one.
const entrycase cases[] = {
    // getinput
    {"max 3 ends after the third character", INPUT, "abcd", IN_TEXT, 3, 3, "abc", 0, 'd'},
    {"blank ends a plain text", INPUT, "a<Space>b", IN_TEXT, 20, 1, "a", 0, 'b'},
    {"blank and comma ordinary in find mode", INPUT, "a<Space>b,c<Enter>", IN_FIND, 20, 5, "a b,c", 0, 'z'},
    {"comma ends a plain text", INPUT, "ab,", IN_TEXT, 20, 2, "ab", 0, 'z'},
    {"Esc after text cancels", INPUT, "ab<Esc>", IN_TEXT, 20, IN_CANCEL, "", 0, 'z'},
    {"Enter alone", INPUT, "<Enter>", IN_TEXT, 20, IN_ENTER, "", 0, 'z'},
    {"blank first", INPUT, "<Space>", IN_TEXT, 20, IN_CANCEL, "", 0, 'z'},
    {"comma first", INPUT, ",", IN_TEXT, 20, IN_CANCEL, "", 0, 'z'},
    {"maximum 0 reads nothing", INPUT, "", IN_TEXT, 0, IN_CANCEL, "", 0, 'z'},
    {"Ctrl-U starts over", INPUT, "abc<C-u>de<Enter>", IN_TEXT, 20, 2, "de", 0, 'z'},
    {"Ctrl-U fills again up to the maximum", INPUT, "ab<C-u>cde", IN_TEXT, 3, 3, "cde", 0, 'z'},
    {"backspace first does nothing", INPUT, "<BS>x<Enter>", IN_TEXT, 20, 1, "x", 0, 'z'},
    {"backspace removes the last", INPUT, "abc<BS><Enter>", IN_TEXT, 20, 2, "ab", 0, 'z'},
    {"decimal digits only", INPUT, "1a2.3<Enter>", IN_DEC, 20, 3, "123", 0, 'z'},
    {"hex digits only", INPUT, "fGz1A<Enter>", IN_HEX, 20, 3, "f1A", 0, 'z'},
    {"controls refused", INPUT, "a<C-b>b<Enter>", IN_TEXT, 20, 2, "ab", 0, 'z'},
    {"controls taken with bit 1", INPUT, "a<C-b><Enter>", IN_CTRL, 20, 2, "a\x02", 0, 'z'},
    {"cursor keys are not text", INPUT, "a<Left><F1>b<Enter>", IN_TEXT, 20, 2, "ab", 0, 'z'},
    // getnum
    {"two hex digits of 0xFF", NUM, "FF", 16, 0xFF, 1, nullptr, 255, 'z'},
    {"G ignored in hex", NUM, "G1<Enter>", 16, 0xFF, 1, nullptr, 1, 'z'},
    {"Enter alone is an empty entry", NUM, "<Enter>", 10, 255, 0, nullptr, 0, 'z'},
    {"256 above 255", NUM, "256", 10, 255, -1, nullptr, 0, 'z'},
    {"1000 cannot be typed", NUM, "1000", 10, 255, 1, nullptr, 100, '0'},
    {"Esc cancels a number", NUM, "1<Esc>", 10, 255, IN_CANCEL, nullptr, 0, 'z'},
    {"blank first cancels a number", NUM, "<Space>", 10, 255, IN_CANCEL, nullptr, 0, 'z'},
    {"radix 2 entry stays inside its buffer", NUM, "1111111111", 2, 0xFFFF, -1, nullptr, 0, '1'},
    // getlong
    {"ten decimal digits", LONG, "4294967295", 10, 0xFFFFFFFF, 1, nullptr, 0xFFFFFFFF, 'z'},
    {"ten digits above 32 bits", LONG, "4294967296", 10, 0xFFFFFFFF, -1, nullptr, 0, 'z'},
    {"eleventh decimal digit left", LONG, "12345678901", 10, 0xFFFFFFFF, 1, nullptr, 1234567890, '1'},
    {"eight hex digits", LONG, "FFFFFFFF", 16, 0xFFFFFFFF, 1, nullptr, 0xFFFFFFFF, 'z'},
    {"ninth hex digit left", LONG, "123456789", 16, 0xFFFFFFFF, 1, nullptr, 0x12345678, '9'},
    {"radix 3 entry stays inside its buffer", LONG, "11111111111111", 3, 0xFFFFFFFF, -1, nullptr, 0, '1'},
    {"a value equal to the maximum", LONG, "2880", 10, 2880, 1, nullptr, 2880, 'z'},
    // yesno
    {"Y is yes", YESNO, "Y", 5, 0, 1, nullptr, 0, 'z'},
    {"y is yes", YESNO, "y", 0, 0, 1, nullptr, 0, 'z'},
    {"n is no", YESNO, "n", 0, 0, 0, nullptr, 0, 'z'},
    {"Enter is no", YESNO, "<Enter>", 1, 0, 0, nullptr, 0, 'z'},
    {"Esc is no", YESNO, "<Esc>", 0, 0, 0, nullptr, 0, 'z'},
    {"a function key is no and leaves nothing behind", YESNO, "<F1>", 0, 0, 0, nullptr, 0, 'z'},
};

}  // namespace

TEST(Prompts, EntryTable)
{
    for (const entrycase &c : cases) {
        SCOPED_TRACE(c.what);
        cleanmachine(2);
        typekeys(c.keys);
        // The extra key gives the cgetkey below something to read when the prompt has taken its
        // whole script.
        typekeys("z");
        char buf[32];
        // The fill makes leftovers visible. Cancelled and empty entries expect "", so getinput has
        // to terminate the buffer in those cases too.
        memset(buf, '#', sizeof buf);
        int r = 0;
        // Neither preset is an expected value in the table, so a store after a failed or cancelled
        // entry would show.
        uint16_t v16 = 0xBEEF;
        uint32_t v32 = 0xDEADBEEF;
        switch (c.k) {
        case INPUT:
            r = getinput(buf, (int)c.max, c.arg);
            EXPECT_STREQ(buf, c.text);
            break;
        case NUM:
            // The cast loses nothing as long as the NUM rows keep their maximum within 16 bits.
            r = getnum(&v16, (uint16_t)c.max, c.arg);
            EXPECT_EQ(v16, r == 1 ? c.value : 0xBEEF) << "stored only on success";
            break;
        case LONG:
            r = getlong(&v32, c.max, c.arg);
            EXPECT_EQ(v32, r == 1 ? c.value : 0xDEADBEEF) << "stored only on success";
            break;
        case YESNO:
            r = yesno(" go on", c.arg);
            break;
        }
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(cgetkey(), c.nextkey);
    }
}

// The entry starts at column 6, behind the prompt. Ctrl-U must wipe from there and no further: had
// the old letters stayed, the row would read "name: xycdef".
TEST(Prompts, CtrlUBlanksFromStartOfEntry)
{
    cleanmachine(2);
    cprint("name: ");
    typekeys("abcdef<C-u>xy<Enter>");
    // Twenty characters and the terminator.
    char buf[21];
    EXPECT_EQ(getinput(buf, 20, IN_TEXT), 2);
    EXPECT_EQ(trimmed(screenrow(0)), "name: xy");
}

TEST(Prompts, EscKeepsTheEchoOnScreen)
{
    cleanmachine(2);
    typekeys("abc<Esc>");
    char buf[21];
    EXPECT_EQ(getinput(buf, 20, IN_TEXT), IN_CANCEL);
    EXPECT_EQ(trimmed(screenrow(0)), "abc");
}

TEST(Prompts, YesnoScreens)
{
    // The options are bits, so 5 is 4 and 1 together. The question with its "? " takes 7 columns
    // and the padded answer 3 more, hence 10 when no bit is set. Bit 1 puts the cursor back to
    // column 7 with "No" still showing, and bit 2 puts it at column 0.
    struct {
        const char *key;
        int options;
        const char *row;
        int col;                // cursor column afterwards
    } cases[] = {
        {"Y", 5, " save?", 7},          // yes with option 4: blanked from behind "? "
        {"n", 5, " save? No", 7},       // option 4 does nothing on a no
        {"y", 0, " save? Yes", 10},
        {"n", 0, " save? No", 10},      // "No " is as wide as "Yes"
        {"y", 2, " save? Yes", 0},      // back to the start of the question
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " options " + std::to_string(c.options));
        cleanmachine(2);
        typekeys(c.key);
        yesno(" save", c.options);
        EXPECT_EQ(trimmed(screenrow(0)), c.row);
        EXPECT_EQ(cursorcol(), c.col);
    }
}

TEST(Prompts, MoreVanishes)
{
    cleanmachine(2);
    cprint("list");
    // F2 is read as two values, 0 and a scan code. If more() took just the first, the cgetkey
    // below would get the scan code in place of 'z'.
    typekeys("<F2>z");
    more();
    EXPECT_EQ(trimmed(screenrow(0)), "list");
    // The cursor is back behind "list", so output goes on where it was interrupted.
    EXPECT_EQ(cursorcol(), 4);
    EXPECT_EQ(cgetkey(), 'z') << "an extended key is read whole";
}

// Zero still takes one digit. These counts are the entry lengths seen in the table above: ten
// decimal or eight hex digits for a full 32-bit maximum.
TEST(Prompts, Digits)
{
    EXPECT_EQ(ndigits(0, 10), 1);
    EXPECT_EQ(ndigits(255, 10), 3);
    EXPECT_EQ(ndigits(255, 16), 2);
    EXPECT_EQ(ndigits(65535, 2), 16);
    EXPECT_EQ(nldigits(0xFFFFFFFF, 10), 10);
    EXPECT_EQ(nldigits(0xFFFFFFFF, 16), 8);
    EXPECT_EQ(nldigits(0xFFFFFFFF, 2), 32);
}

TEST(Prompts, RadixToggle)
{
    cleanmachine(2);
    radixcmd();
    EXPECT_EQ(settings[ST_RADIX].value, 16);
    EXPECT_EQ(trimmed(screenrow(0)), " radix is now hex");
    radixcmd();
    EXPECT_EQ(settings[ST_RADIX].value, 10);
    settings[ST_RADIX].value = 8;
    // With display off the third call changes the radix silently, which is why the row below holds
    // just two messages.
    settings[ST_DISPLAY].value = 0;
    radixcmd();
    EXPECT_EQ(settings[ST_RADIX].value, 10) << "any radix but 10 becomes 10";
    EXPECT_EQ(trimmed(screenrow(0)), " radix is now hex radix is now dec");
}
