// The file-buffer commands in process on the patterned floppy: what each appends, keeps
// or removes, the words it writes, and where it leaves the position.
#include "fixture.h"

using namespace ftest;

namespace {

// Bytes appended are `repeat` copies of the image's bytes from sector `from`, offset `off`.
struct bufrow {
    const char *what;
    // The fill must not exceed the capacity. Their difference is the room a command has: 5120 and
    // 4820 leave 300 bytes.
    uint16_t max, len;          // capacity, fill before (0xEE bytes)
    uint32_t at;                // the current sector
    uint16_t key;
    // Each run gets the same typed keys again.
    int times;                  // the command run this often
    const char *typed;          // for its prompts
    // The fill expected after the last run. In a row with a nonzero repeat it must be at least
    // len, and the growth must divide evenly by repeat.
    uint16_t wantlen;
    uint32_t from;
    uint16_t off;
    // Zero skips the check of appended bytes, so from and off then mean nothing.
    int repeat;
    uint32_t wantsector;
    const char *has;            // in the output, or null
    const char *hasnot;         // not in the output, or null
    // Null makes no check, while "" demands that nothing at all is written, so the two are not
    // interchangeable.
    const char *exact = nullptr;    // the whole output
    // These come last with defaults so that most rows can leave them out. A row that sets verify
    // must also spell out exact, radix and display, since the fields are filled by position.
    int radix = 10, display = 1, verify = 0;
    int on = -1;                // a setting switched on (its ST_ position)
};


// The numbers follow the floppy's layout. Data starts at sector 21 in clusters of four, so sector
// 43 lies in the cluster 41 to 44 (21 + 5 * 4 = 41) and A takes 2048 bytes from 41. A track has 18
// sectors: from 40, in the track 36 to 53, g 1 takes 54 - 40 = 14. With 4200 of 5120 bytes filled,
// 920 are free, so g takes one whole sector and ends at 4712. In "5103<Enter>" the third digit
// ends the first number, which leaves 3 for the second; 510 + 3 passes the sector's 512 bytes.
const bufrow bufrows[] = {
    // a
    {"ten a fill 5120 without a word", 5120, 0, 41, 'a', 10, "", 5120, 41, 0, 10, 41,
     " append sector", "buffer full"},
    {"an eleventh a does nothing", 5120, 5120, 41, 'a', 1, "", 5120, 0, 0, 0, 41, nullptr,
     nullptr, ""},
    {"a with 300 bytes free takes 300 and says so", 5120, 4820, 41, 'a', 1, "", 5120, 41, 0, 1,
     41, nullptr, nullptr, " append sector buffer full "},
    {"a without display writes nothing", 5120, 0, 41, 'a', 1, "", 512, 41, 0, 1, 41, nullptr,
     nullptr, "", 10, 0},
    // A
    {"A mid-cluster takes the cluster from its first sector and stays", BIG, 0, 43, 'A', 1, "",
     2048, 41, 0, 1, 43, nullptr, nullptr, " append cluster"},
    {"A on the first data sector", BIG, 0, 21, 'A', 1, "", 2048, 21, 0, 1, 21, nullptr, nullptr,
     " append cluster"},
    {"A with 1000 bytes free fills and says so", 5120, 4120, 44, 'A', 1, "", 5120, 41, 0, 1, 44,
     nullptr, nullptr, " append cluster buffer full "},
    {"A on the last root sector does nothing", BIG, 0, 20, 'A', 1, "", 0, 0, 0, 0, 20, nullptr,
     nullptr, ""},
    {"A on a full buffer does nothing", 5120, 5120, 43, 'A', 1, "", 5120, 0, 0, 0, 43, nullptr,
     nullptr, ""},
    // Ctrl-A
    {"^A 510 and 3 does nothing", 5120, 0, 41, 0x01, 1, "5103<Enter>", 0, 0, 0, 0, 41,
     " append bytes from 510 number 3", nullptr},
    {"^A 10 and 5", 5120, 0, 41, 0x01, 1, "10<Enter>5<Enter>", 5, 41, 10, 1, 41, nullptr,
     "buffer full"},
    {"^A the last byte of the sector", 5120, 0, 41, 0x01, 1, "5111<Enter>", 1, 41, 511,
     1, 41, nullptr, nullptr},
    {"^A count 0 does nothing", 5120, 0, 41, 0x01, 1, "10<Enter>0<Enter>", 0, 0, 0, 0, 41,
     nullptr, nullptr},
    {"^A in radix 16: 1F and 10 are 16 bytes from 31", 5120, 0, 41, 0x01, 1, "1F<Enter>10<Enter>",
     16, 41, 31, 1, 41, nullptr, nullptr, nullptr, 16},
    {"^A more than the room does nothing", 5120, 5110, 41, 0x01, 1, "0<Enter>11<Enter>", 5110, 0,
     0, 0, 41, nullptr, "buffer full"},
    {"^A filling the buffer says so", 5120, 5110, 41, 0x01, 1, "0<Enter>10<Enter>", 5120, 41, 0,
     1, 41, "buffer full", nullptr},
    {"^A Esc abandons", 5120, 0, 41, 0x01, 1, "<Esc>", 0, 0, 0, 0, 41, nullptr, nullptr},
    // g and Ctrl-G (sector 40: track 1, head 0, fifth sector of the track at 36)
    {"g 0 takes the whole track from its first sector", BIG, 0, 40, 'g', 1, "0<Enter>", 18 * 512,
     36, 0, 1, 40, " get sectors ", "w/move"},
    {"g 1 takes the rest of the track", BIG, 0, 40, 'g', 1, "1<Enter>", 14 * 512, 40, 0, 1, 40,
     nullptr, nullptr},
    {"g 3 leaves the position where it was", BIG, 0, 40, 'g', 1, "3<Enter>", 1536, 40, 0, 1, 40,
     nullptr, nullptr},
    {"^G 3 ends on the sector after the last", BIG, 0, 40, 0x07, 1, "3<Enter>", 1536, 40, 0, 1,
     43, " get sectors w/move ", nullptr},
    {"g with the get setting moves too", BIG, 0, 40, 'g', 1, "3<Enter>", 1536, 40, 0, 1, 43,
     "w/move", nullptr, nullptr, 10, 1, 0, ST_GET},
    {"g 0 on sector 0 starts there", BIG, 0, 0, 'g', 1, "0<Enter>", 18 * 512, 0, 0, 1, 0,
     nullptr, nullptr},
    {"g stops before a sector that does not fit", 5120, 4200, 40, 'g', 1, "3<Enter>", 4712, 40,
     0, 1, 40, nullptr, "buffer full"},
    {"g filling the buffer says so", 5120, 4096, 40, 'g', 1, "3<Enter>", 5120, 40, 0, 1, 40,
     "buffer full", nullptr},
    {"g above 255 is refused", BIG, 0, 40, 'g', 1, "256<Enter>", 0, 0, 0, 0, 40, nullptr,
     nullptr},
    {"g on a full buffer does nothing", 5120, 5120, 40, 'g', 1, "", 5120, 0, 0, 0, 40, nullptr,
     nullptr, ""},
    // u, U, Ctrl-U
    {"u with 100 bytes empties", 5120, 100, 41, 'u', 1, "", 0, 0, 0, 0, 41, nullptr, nullptr,
     " unappend sector"},
    {"u with 1000 leaves 488", 5120, 1000, 41, 'u', 1, "", 488, 0, 0, 0, 41, nullptr, nullptr},
    {"U with 3000 leaves 952", 5120, 3000, 41, 'U', 1, "", 952, 0, 0, 0, 41, nullptr, nullptr,
     " unappend cluster"},
    {"U with a cluster's bytes empties", 5120, 2048, 41, 'U', 1, "", 0, 0, 0, 0, 41, nullptr,
     nullptr},
    {"^U 100 of 1000", 5120, 1000, 41, 0x15, 1, "100<Enter>", 900, 0, 0, 0, 41,
     " unappend bytes 100", nullptr},
    {"^U FF in radix 16", 5120, 1000, 41, 0x15, 1, "FF<Enter>", 745, 0, 0, 0, 41, nullptr,
     nullptr, nullptr, 16},
    {"^U more than the fill does nothing", 5120, 1000, 41, 0x15, 1, "1001<Enter>", 1000, 0, 0, 0,
     41, nullptr, nullptr},
    {"u on an empty buffer does nothing", 5120, 0, 41, 'u', 1, "", 0, 0, 0, 0, 41, nullptr,
     nullptr, ""},
    {"^U on an empty buffer does nothing", 5120, 0, 41, 0x15, 1, "", 0, 0, 0, 0, 41, nullptr,
     nullptr, ""},
    // e, Ctrl-E
    {"e asks when verify is on; no keeps", 5120, 1000, 41, 'e', 1, "n", 1000, 0, 0, 0, 41,
     nullptr, nullptr, " empty buffer? No ", 10, 1, 1},
    {"e asks when verify is on; yes empties", 5120, 1000, 41, 'e', 1, "y", 0, 0, 0, 0, 41,
     nullptr, nullptr, " empty buffer? Yes", 10, 1, 1},
    {"^E never asks", 5120, 1000, 41, 0x05, 1, "", 0, 0, 0, 0, 41, nullptr, nullptr,
     " empty buffer", 10, 1, 1},
    {"e with verify alone still names itself", 5120, 1000, 41, 'e', 1, "y", 0, 0, 0, 0, 41,
     nullptr, nullptr, " empty buffer? Yes", 10, 0, 1},
    {"e with display and verify off is silent", 5120, 1000, 41, 'e', 1, "", 0, 0, 0, 0, 41,
     nullptr, nullptr, "", 10, 0, 0},
    {"e on an empty buffer does nothing", 5120, 0, 41, 'e', 1, "", 0, 0, 0, 0, 41, nullptr,
     nullptr, "", 10, 1, 1},
};

// The parameter is mixed in here and not in Buf, so that the plain TEST_F cases below can share
// the same fixture.
struct BufCommands : Buf, ::testing::WithParamInterface<bufrow> {};

TEST_P(BufCommands, AppendKeepOrRemove)
{
    const bufrow &r = GetParam();
    SCOPED_TRACE(r.what);
    start(r.max, r.len);
    settings[ST_RADIX].value = (int16_t)r.radix;
    settings[ST_DISPLAY].value = (int16_t)r.display;
    settings[ST_VERIFY].value = (int16_t)r.verify;
    // The -1 default must not reach the index, as it would write before the table.
    if (r.on >= 0) settings[r.on].value = 1;
    go(r.at);
    for (int t = 0; t < r.times; t++)
        command(r.key, r.typed);
    EXPECT_EQ(filebuflen, r.wantlen);
    // Only bytes that survive can be compared: after u takes 1000 down to 488, the first 488 are
    // checked; after an append, all of the old fill is.
    EXPECT_EQ(bufbytes(0, std::min(r.len, r.wantlen)), std::string(std::min(r.len, r.wantlen), '\xEE'))
        << "bytes collected before stay";
    if (r.repeat) {
        // The length of one copy: ten runs of a give 5120 / 10 = 512, and g 0 gives a single run
        // of 9216 bytes over 18 sectors. A fill that shrank would wrap to a huge size here, so
        // rows that remove bytes keep repeat at 0.
        size_t n = (size_t)(r.wantlen - r.len) / r.repeat;
        std::string want;
        // Each copy starts at the same sector and offset again, because a does not move the
        // position.
        for (int k = 0; k < r.repeat; k++) want += imagebytes(r.from, r.off, n);
        EXPECT_EQ(bufbytes(r.len, (uint16_t)(r.wantlen - r.len)), want);
    }
    EXPECT_EQ(sector, r.wantsector);
    // A and g read other sectors on the way, so the position alone does not prove that the buffer
    // was brought back to match it.
    EXPECT_EQ(std::string((char *)secbuf, SECSIZE), imagebytes(r.wantsector, 0, SECSIZE))
        << "the sector buffer holds the current sector";
    if (r.has) {
        EXPECT_NE(out.find(r.has), std::string::npos) << out;
    }
    if (r.hasnot) {
        EXPECT_EQ(out.find(r.hasnot), std::string::npos) << out;
    }
    if (r.exact) {
        EXPECT_EQ(out, r.exact);
    }
    // This holds for the refused and abandoned rows too: doing nothing is not reported as an
    // error.
    EXPECT_EQ(lasterr.code, -1);
}

// Test names may hold only letters, digits and underscores, so the index names the row and its
// text appears through the trace. Inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Rows, BufCommands, ::testing::ValuesIn(bufrows),
                         [](const auto &info) { return "row" + std::to_string(info.index); });

TEST_F(Buf, GetLeavesTheViewAloneButGetWithMoveRedraws)
{
    start(BIG);
    // g goes first, so a redraw asked for by Ctrl-G cannot be taken for one of its own. Going back
    // to 40 each time undoes the move.
    for (uint16_t key : {(uint16_t)'g', (uint16_t)0x07}) {
        go(40);
        command(key, "2<Enter>");
        EXPECT_EQ(redisplay, key == 0x07) << key;
    }
}

// The group A, 0x01, 0xC1, tab fills the sector; each filter makes its own of it.
TEST_F(Buf, AppendThroughTheFilters)
{
    struct {
        uint16_t key;
        // The rows for the other keys set these against the key's own filter: 0x4000 strips with
        // all three off, and 0x4100 only converts with all three on.
        int strip, mask, convert;   // the settings, used by F9 only
        const char *words;
        // What four bytes turn into. Strip drops 0x01 and 0xC1 but keeps the tab; mask clears the
        // top bit, so 0xC1 becomes 0x41, an A; convert spells a byte out as <01>. With mask and
        // convert both on, 0xC1 comes out as A and not as <c1>, so the mask acts first. The split
        // literal "A\x01" "A\t" keeps the second A from being read as another hex digit.
        std::string group;
    } rows[] = {
        {0x4000, 0, 0, 0, "append w/strip", "A\t"},
        {0x4100, 1, 1, 1, "append w/convert", "A<01><c1>\t"},
        {0x4200, 0, 0, 0, "append w/mask", std::string("A\x01" "A\t")},
        {0x4300, 0, 1, 1, "append w/options", "A<01>A\t"},
        {0x4300, 1, 0, 0, "append w/options", "A\t"},
        {0x4300, 0, 0, 0, "append w/options", std::string("A\x01\xC1\t")},
    };
    std::string group = std::string("A\x01\xC1\t");
    for (auto &r : rows) {
        SCOPED_TRACE(r.words + std::to_string(r.strip) + std::to_string(r.mask) +
                     std::to_string(r.convert));
        // The framework sets the fixture up once per test, so each row renews it by hand. The pair
        // stays balanced, as the framework's own last TearDown ends the final row.
        TearDown();
        SetUp();
        start(BIG);
        go(41);
        // This has to follow go, which loads the sector and would overwrite the pattern. The
        // expected text shows that the filters work on the sector in memory, not on the disk.
        for (unsigned i = 0; i < SECSIZE; i++) secbuf[i] = (uint8_t)group[i % 4];
        settings[ST_STRIP].value = (int16_t)r.strip;
        settings[ST_MASK].value = (int16_t)r.mask;
        settings[ST_CONVERT].value = (int16_t)r.convert;
        command(r.key);
        std::string want;
        // 512 / 4 = 128 groups. The converted group is 10 bytes long, so one sector grows to 1280
        // bytes.
        for (int k = 0; k < SECSIZE / 4; k++) want += r.group;
        EXPECT_EQ(bufbytes(0, filebuflen), want);
        EXPECT_EQ(out, r.words);
    }
}

TEST_F(Buf, FiltersNeedASectorOfRoom)
{
    // One byte either side of the limit: a fill of 4609 leaves 511 bytes and the command stays
    // silent, while 4608 leaves exactly 512 and it speaks.
    for (uint16_t len : {(uint16_t)(5120 - 511), (uint16_t)(5120 - 512)}) {
        TearDown();
        SetUp();
        start(5120, len);
        go(41);
        command(0x4000);
        EXPECT_EQ(out.empty(), len == 5120 - 511) << len;
    }
}

// The dump and view of the buffer go on where the last one stopped; emptying the buffer
// starts them at offset 0 again.
TEST_F(Buf, DumpAndViewFromTheKeptOffset)
{
    start(BIG);
    go(41);
    command('a');
    go(42);
    command('a');
    // The output piles up over commands, so it is emptied before each one whose text is searched.
    out.clear();
    command('d', "512<Enter>");
    EXPECT_NE(out.find("\n0512: 2a 00 "), std::string::npos) << out;   // sector 42 at 512
    // One dump covers 256 bytes: 512 + 256 = 768.
    EXPECT_EQ(viewpos, 768);
    out.clear();
    command('d', "<Enter>");
    EXPECT_NE(out.find("\n0768: "), std::string::npos) << "goes on at 768\n" << out;
    // Ctrl-E empties without asking, so no answer has to be typed. The position is still sector
    // 42, which is why the next dump starts with 2a (42) at offset 0.
    command(0x05);
    command('a');
    out.clear();
    command('d', "<Enter>");
    EXPECT_NE(out.find("\n000: 2a 00 "), std::string::npos) << "starts at 0 after e\n" << out;
    out.clear();
    command('v', "<Enter>");
    EXPECT_FALSE(out.empty());
    EXPECT_NE(out.find(" view file buffer from "), std::string::npos) << out;
}

TEST_F(Buf, DumpAndViewOfAnEmptyBufferDoNothing)
{
    start(BIG);
    go(41);
    command('d');
    command('v');
    // Not even a prompt appears, so no keys are typed for either command.
    EXPECT_EQ(out, "");
}

// A failing read: A stops at it, g asks whether to go on and can take what the buffer has.
TEST_F(Buf, ReadErrorsWhileCollecting)
{
    struct {
        const char *what;
        uint16_t key;
        const char *typed;
        // Sectors 41 and 42 give 1024 bytes before the failure at 43. Going on gives 4 * 512 =
        // 2048, so the failing sector still takes up its 512 bytes.
        uint16_t wantlen;
        uint32_t wantsector;
    } rows[] = {
        {"A stops at the failing sector", 'A', "", 1024, 41},
        {"g answered no stops there", 'g', "4<Enter>n", 1024, 41},
        {"g answered yes goes on", 'g', "4<Enter>y", 2048, 41},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        start(BIG, 0, "bad=43");
        go(41);
        command(r.key, r.typed);
        EXPECT_EQ(filebuflen, r.wantlen);
        EXPECT_EQ(bufbytes(0, 1024), imagebytes(41, 0, 1024));
        // Sector 44 must land at 1536 and not close up to 1024. The bytes from 1024 to 1535, the
        // failing sector's place, are left unchecked.
        if (r.wantlen == 2048) {
            EXPECT_EQ(bufbytes(1536, 512), imagebytes(44, 0, 512));
        }
        // Both commands return to the starting sector even when they stop early.
        EXPECT_EQ(sector, r.wantsector);
        if (r.key == 'g') {
            EXPECT_NE(out.find("continue? "), std::string::npos) << out;
        }
    }
}

} // namespace
