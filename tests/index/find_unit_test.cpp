// Find in-process: the compare routines, the escapes, hexpair, the counter against the
// whole number and its backspaces, and the file-buffer search with its listing.
#include "console/support.h"
#include "console/prompts.h"
#include "display/display.h"
#include "edit/hexpair.h"
#include "fileio/filebuf.h"
#include "index/find.h"
#include "index/findcount.h"
#include "main/findcmds.h"
#include "main/state.h"

#include <cstring>
#include <random>
#include <string>

namespace {

// The lengths go in beside the pointers, so zeros in the middle of a string are ordinary bytes
// here. Both are cut to 16 bits, so block and pattern must each stay below 65536 bytes. The result
// is the offset of the first match, or -1.
int findin(const std::string &block, const std::string &pat, int nocase)
{
    findfn f = nocase ? memfindi : memfind;
    return f((const uint8_t *)block.data(), (const uint8_t *)pat.data(), (uint16_t)block.size(),
             (uint16_t)pat.size());
}

struct comparerow {
    const char *what;
    std::string block, pat;
    int exact, nocase;
};

// Strings holding zeros need their explicit length, or they would end at the first zero. '@' and
// '`', '[' and '{', and 0xC9 and 0xE9 each differ by 0x20, just as the two cases of a letter do,
// so folding that bit without a range check would match them. In "aaab" the pattern "aab" fails at
// 0 on its third byte and fits at 1.
const comparerow comparerows[] = {
    {"the block is the pattern", "abc", "abc", 0, 0},
    {"the last place", "xxxabc", "abc", 3, 3},
    {"the first of two", "abcabc", "abc", 0, 0},
    {"a pattern longer than the block", "ab", "abc", -1, -1},
    {"an empty pattern finds nothing", "abc", "", -1, -1},
    {"a false start one back", "aaab", "aab", 1, 1},
    {"letters of the other case", "xxBOOT", "Boot", -1, 2},
    {"both cases of an anchoring letter", "bxBxbOoT", "boot", -1, 4},
    {"@ and ` are not letters", "@", "`", -1, -1},
    {"[ and { are not letters", "[", "{", -1, -1},
    {"above 0x7F only itself", "\xC9", "\xE9", -1, -1},
    {"above 0x7F finds itself", "a\xC9", "\xC9", 1, 1},
    {"zeros inside", std::string("\0Z\0\0Z\0\0Z", 8), std::string("Z\0\0\0Z", 5), -1, -1},
    {"zeros inside, found", std::string("\0Z\0\0\0Z", 6), std::string("Z\0\0\0Z", 5), 1, 1},
    {"fill bytes only", std::string("\xF6\xF6\0 \0", 5), std::string("\0 \0", 3), 2, 2},
    {"the anchor is not the first byte", std::string("\0\0\0\0Q", 5), std::string("\0\0Q", 3), 2, 2},
};

TEST(FindCompare, Table)
{
    for (const comparerow &c : comparerows) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(findin(c.block, c.pat, 0), c.exact);
        EXPECT_EQ(findin(c.block, c.pat, 1), c.nocase);
    }
}

// The reference for the random test tries each offset from the left and returns the first where
// the whole pattern agrees.
int naive(const std::string &b, const std::string &p, int nocase)
{
    // Taking the byte as unsigned and folding just a to z leaves values above 0x7F distinct.
    auto up = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 0x20 : c; };
    // Without the test for an empty pattern, the inner loop would match nothing at offset 0 and
    // return 0, where the compare routines are expected to give -1.
    if (p.empty() || p.size() > b.size()) return -1;
    for (size_t i = 0; i + p.size() <= b.size(); i++) {
        size_t k = 0;
        while (k < p.size() && (nocase ? up(b[i + k]) == up(p[k]) : b[i + k] == p[k])) k++;
        if (k == p.size()) return (int)i;
    }
    return -1;
}

// Small alphabets make many false starts and both cases of the anchor; the samples of
// the data, none or of changing bias, move the anchor over every byte of the pattern.
TEST(FindCompare, AgreesWithTheObviousSearch)
{
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937 rng(17);
    const std::string alphabet = std::string("aAbB\0 \xF6", 7);
    findforget();
    for (int i = 0; i < 20000; i++) {
        if (i % 50 == 0) findforget();
        // A sample is one byte value repeated 0 to 7 times, so what is learned leans to single
        // values until the next findforget, 50 rounds apart.
        std::string sample(rng() % 8, alphabet[rng() % alphabet.size()]);
        findlearn((const uint8_t *)sample.data(), (uint32_t)sample.size());
        // Blocks are 0 to 23 bytes and patterns 1 to 4, so a pattern can also be longer than its
        // block.
        std::string b(rng() % 24, 0), p(1 + rng() % 4, 0);
        for (char &c : b) c = alphabet[rng() % alphabet.size()];
        for (char &c : p) c = alphabet[rng() % alphabet.size()];
        for (int nocase = 0; nocase < 2; nocase++)
            ASSERT_EQ(findin(b, p, nocase), naive(b, p, nocase))
                << "nocase " << nocase << " block " << testing::PrintToString(b) << " pattern "
                << testing::PrintToString(p);
    }
}

struct escaperow {
    const char *what;
    const char *typed;
    // A std::string, since the expected bytes may include zeros.
    std::string bytes;
};

const escaperow escaperows[] = {
    {"no escapes", "a b,c", "a b,c"},
    {"the one-letter escapes", "\\0\\\\\\a\\b\\f\\n\\r\\t\\v", std::string("\0\\\a\b\f\n\r\t\v", 9)},
    {"three zero bytes", "\\x00\\x00\\x00", std::string(3, '\0')},
    {"two hex digits, either case", "\\x41\\x6a\\xFf", "Aj\xFF"},
    {"a third digit is text", "\\x414", "A4"},
    {"one hex digit", "\\x4g", "\x04g"},
    {"one hex digit at the end", "a\\xf", "a\x0F"},
    {"no hex digit: the x", "\\xg", "xg"},
    {"\\x at the end", "ab\\x", "abx"},
    {"an unknown escape: the character", "\\q\\\"", "q\""},
    {"a backslash at the end is itself", "ab\\", "ab\\"},
};

TEST(FindEscapes, Table)
{
    for (const escaperow &c : escaperows) {
        SCOPED_TRACE(c.what);
        char text[FINDMAX + 1];
        strcpy(text, c.typed);
        // The text is rewritten in place, and the returned length is what counts: three typed \x00
        // give n = 3, which strlen would report as 0.
        uint16_t n = unescape(text);
        EXPECT_EQ(std::string(text, n), c.bytes);
        // The result must still end in a zero after its n bytes.
        EXPECT_EQ(text[n], 0);
    }
}

TEST(FindEscapes, Hexpair)
{
    // A '\r' in second place means that only one digit was typed: 'f' then gives 0x0F, not 0xF0.
    struct { int c1, c2, v; } rows[] = {
        {'4', '1', 0x41}, {'a', 'F', 0xAF}, {'F', 'f', 0xFF}, {'0', '0', 0}, {'f', '\r', 0x0F},
        {'9', '\r', 0x09},
    };
    for (auto &r : rows) EXPECT_EQ(hexpair(r.c1, r.c2), r.v) << (char)r.c1 << (char)r.c2;
}

// ---- the counter -----------------------------------------------------------------------
struct screen {
    std::string cells;
    int row, col;
    bool operator==(const screen &) const = default;
};

// Captures the text of each row and the cursor, so two ways of drawing can be compared by their
// final state.
screen grab()
{
    screen s;
    for (int r = 0; r < bios_rows(); r++) s.cells += screenrow(r) + "\n";
    getcursor(&s.row, &s.col);
    return s;
}

// After the prefix, steps + 1 counts shown (0 .. steps); a message after step 'moved'.
struct countrow {
    const char *what;
    int radix, prefix;
    uint32_t steps;
    int moved;
};

// Counting columns from 0 at the prefix, 74 dots leave the five digits of 10000 in columns 74 to
// 78. After 77 dots, 100 fills 77 to 79 and 1000 needs one column more.
const countrow countrows[] = {
    {"0 alone", 10, 10, 0, -1},
    {"9 to 10", 10, 10, 10, -1},
    {"99 to 100", 10, 10, 100, -1},
    {"a floppy's count", 10, 10, 2879, -1},
    {"hex, FFF to 1000", 16, 10, 0x1000, -1},
    {"radix 2", 2, 10, 70, -1},
    {"up to the last column", 10, 74, 10000, -1},
    {"across the last column", 10, 77, 1000, -1},
    {"other output between", 10, 10, 150, 98},
};

// Stands for output from elsewhere during a count: it starts one cell back and leaves the cursor
// in a new place, from which the count must go on.
void message(const char *text)
{
    cputc('\b');
    cprint("%s", text);
    cputc('+');
}

// The first pass rewrites the whole number at each step and gives the wanted screen; the second
// drives the counter through the same values. Both start from a clean machine with the same
// prefix.
TEST(FindCounter, LikeTheWholeNumber)
{
    for (const countrow &c : countrows) {
        SCOPED_TRACE(c.what);
        std::string prefix(c.prefix, '.');
        cleanmachine();
        cprint("%s", prefix.c_str());
        for (uint32_t i = 0; i <= c.steps; i++) {
            cprint("%s", fillstr(putlnum(i, c.radix), '\b'));
            if ((int)i == c.moved) message("Data Error ");
        }
        screen want = grab();

        cleanmachine();
        cprint("%s", prefix.c_str());
        findcounter n;
        countstart(n, c.radix);
        for (uint32_t i = 0; i <= c.steps; i++) {
            countshow(n);
            if ((int)i == c.moved) {
                message("Data Error ");
                // Must follow the message and come before the next countshow, because the cursor
                // is no longer where the counter left it.
                countmoved(n);
            }
            // Raised after showing, so the values shown are 0 to steps, as in the first pass.
            countup(n);
        }
        screen got = grab();
        EXPECT_EQ(got.cells, want.cells);
        EXPECT_EQ(got.row, want.row);
        EXPECT_EQ(got.col, want.col);
    }
}

// ---- the file buffer ---------------------------------------------------------------------
struct bufrow {
    const char *what;
    std::string buf;
    const char *keys;
    int nocase, radix;
    // One less than the number of matches, so 0 for one and -1 for none; -2 when a key stops the
    // search or there is no text to search for.
    int result;
    const char *row;            // the screen's first row
};

// In "aaaaa" the search for "aa" goes on at 2 after the match at 0, and the single byte left at 4
// is too short. The z after 17 dots is listed as 11 in radix 16.
const bufrow bufrows[] = {
    {"abcabc lists 0 and 3", "abcabc", "abc<Enter>", 0, 10, 1, "abc  0  3"},
    {"matches never overlap", "aaaaa", "aa<Enter>", 0, 10, 1, "aa  0  2"},
    {"ignoring case", "xABCabc", "abc<Enter>", 1, 10, 1, "abc  1  4"},
    {"exact misses the other case", "xABCabc", "ABc<Enter>", 0, 10, -1, "ABc"},
    {"offsets in hex", std::string(17, '.') + "z", "z<Enter>", 0, 16, 0, "z  11"},
    {"none", "abcabc", "abd<Enter>", 0, 10, -1, "abd"},
    {"a buffer shorter than the text", "ab", "abc<Enter>", 0, 10, -1, "abc"},
    {"escapes", std::string("a\0b", 3), "a\\0b<Enter>", 0, 10, 0, "a\\0b  0"},
    {"a key stops it after a match", "abcabc", "abc<Enter><busy>x", 0, 10, -2, "abc  0"},
    {"Esc", "abc", "<Esc>", 0, 10, -2, ""},
    {"Enter alone without a text", "abc", "<Enter>", 0, 10, -2, ""},
};

TEST(FindBuffer, Table)
{
    static uint8_t buf[256];
    for (const bufrow &c : bufrows) {
        SCOPED_TRACE(c.what);
        // The last row expects -2 from Enter alone, so the texts typed in earlier rows must be
        // gone by then.
        cleanmachine();
        settings[ST_RADIX].value = (int16_t)c.radix;
        memcpy(buf, c.buf.data(), c.buf.size());
        filebuf = buf;
        // Bytes of earlier rows stay in buf beyond this length. The row "ab" follows "abcabc", so
        // reading past two bytes would wrongly find "abc" at 0.
        filebuflen = (uint16_t)c.buf.size();
        typekeys(c.keys);
        EXPECT_EQ(findstring(0, 1, c.nocase), c.result);
        EXPECT_EQ(trimmed(screenrow(0)), c.row);
    }
    filebuf = nullptr;
    filebuflen = 0;
}

// Enter alone repeats the text as typed; F answers " not found", an empty buffer nothing.
TEST(FindBuffer, Commands)
{
    static uint8_t buf[] = {'a', 'b', 'a', 'b'};
    cleanmachine();
    filebuf = buf;
    filebuflen = sizeof buf;
    // The keys are queued for three commands: b, the repeat by Enter alone, and zz.
    typekeys("b<Enter><Enter>zz<Enter>");
    findbufcmd('F');
    findbufcmd(0x06);
    findbufcmd('F');
    const std::string row = " find b  1  3  find b  1  3  find zz  not found";
    EXPECT_EQ(trimmed(screenrow(0)), row);
    // The pointer stays set, so here the length alone makes the buffer empty.
    filebuflen = 0;
    typekeys("b<Enter>");
    findbufcmd('F');
    EXPECT_EQ(cursorcol(), (int)row.size());    // nothing written, the key left
    filebuf = nullptr;
}

// A text taken over from elsewhere (the saved state) is what Enter alone searches.
TEST(FindBuffer, TakenText)
{
    static uint8_t buf[] = {'x', 'y', '\t', 'z'};
    cleanmachine();
    // The text is stored as typed, with a backslash and a t, so findtaken has to run after the
    // copy for the search to match the single tab byte.
    strcpy(findtext, "y\\tz");
    findtaken();
    filebuf = buf;
    filebuflen = sizeof buf;
    typekeys("<Enter>");
    EXPECT_EQ(findstring(0, 1, 0), 0);
    EXPECT_EQ(trimmed(screenrow(0)), "y\\tz  1");
    filebuf = nullptr;
    filebuflen = 0;
}

}  // namespace
