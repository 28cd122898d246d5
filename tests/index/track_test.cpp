// Tracking: the key filter, the offsets within the tracked file, the cluster lists and
// the maps; then the tracking of real files on an image.
#include "fixture.h"
#include "platform/bios.h"

namespace {

using namespace itest;

enum place { FIRST, MIDDLE, LAST };

struct keycase {
    uint16_t key;
    place at;                   // the sector's place in its four-sector cluster
    int result;
    uint16_t becomes;
};

const keycase keycases[] = {
    // key        at      result becomes
    {'b',         FIRST,  1, 'J'},
    {'b',         MIDDLE, 1, 'b'},
    {KEY_UP,      FIRST,  1, 'J'},
    {KEY_UP,      LAST,   1, KEY_UP},
    {'n',         LAST,   1, 'j'},
    {'n',         FIRST,  1, 'n'},
    {KEY_DOWN,    LAST,   1, 'j'},
    {KEY_DOWN,    MIDDLE, 1, KEY_DOWN},
    {'B',         MIDDLE, 1, 'J'},
    {KEY_LEFT,    FIRST,  1, 'J'},
    {'N',         MIDDLE, 1, 'j'},
    {KEY_RIGHT,   LAST,   1, 'j'},
    {'H',         MIDDLE, 1, KEY_CHOME},
    {KEY_HOME,    MIDDLE, 1, KEY_CHOME},
    {'E',         MIDDLE, 1, KEY_CEND},
    {KEY_END,     MIDDLE, 1, KEY_CEND},
    {0x02,        MIDDLE, -1, 0x02},
    {KEY_PGUP,    MIDDLE, -1, KEY_PGUP},
    {0x0E,        MIDDLE, -1, 0x0E},
    {KEY_PGDN,    MIDDLE, -1, KEY_PGDN},
    {0x06,        MIDDLE, -1, 0x06},
    {0x07,        MIDDLE, -1, 0x07},
    {0x12,        MIDDLE, -1, 0x12},
    {0x13,        MIDDLE, -1, 0x13},
    {'+',         MIDDLE, -1, '+'},
    {'=',         MIDDLE, 1, '='},
    {'-',         MIDDLE, -1, '-'},
    {'R',         MIDDLE, -1, 'R'},
    {'S',         MIDDLE, -1, 'S'},
    {'\\',        MIDDLE, -1, '\\'},
    {'f',         MIDDLE, -1, 'f'},
    {'h',         MIDDLE, -1, 'h'},
    {'r',         MIDDLE, -1, 'r'},
    {'s',         MIDDLE, -1, 's'},
    {KEY_F10,     MIDDLE, -1, KEY_F10},
    {'j',         MIDDLE, 1, 'j'},            // any other key passes
    {0x14,        MIDDLE, 1, 0x14},
    {'m',         FIRST,  1, 'm'},
};

// A floppy's layout with the given sectors a cluster: data from sector 33.
void model(uint16_t clustsecs)
{
    diskinfo = drivemodel{};
    diskinfo.secsize = 512;
    diskinfo.clustsecs = clustsecs;
    diskinfo.nsectors = 2880;
    diskinfo.dirend = 32;
    diskinfo.clustbytes = (uint16_t)(512 * clustsecs);
    diskinfo.maxclust = (uint16_t)((2880 - 33) / clustsecs + 1);
}

struct Track : Index {};

TEST_F(Track, KeyFilter)
{
    model(4);
    uint16_t key = 'n';
    EXPECT_EQ(trackkey(&key), 0);           // not tracking: untouched
    tracking = 1;
    for (const keycase &c : keycases) {
        sector = clustsector(5) + (c.at == FIRST ? 0 : c.at == MIDDLE ? 1 : 3);
        key = c.key;
        EXPECT_EQ(trackkey(&key), c.result) << std::hex << c.key << " at " << c.at;
        EXPECT_EQ(key, c.becomes) << std::hex << c.key << " at " << c.at;
    }
    tracking = 0;
}

TEST_F(Track, OffsetsFollowTheAscendingList)
{
    model(1);
    uint32_t list[5] = {10, 11, 40, 41, 0};
    tracklist = list;
    trackslots = 5;
    trackcount = 4;
    tracking = 1;
    struct { uint16_t clust; uint32_t offset; } rows[] = {
        {10, 0}, {11, 512}, {40, 1024}, {41, 1536},
        {12, 5 * 512},          // not the file's: the place after the last slot
    };
    for (auto r : rows) {
        sector = clustsector(r.clust);
        EXPECT_EQ(trackoffset(), r.offset) << r.clust;
    }
    model(4);   // the sector's place in its cluster counts too
    sector = clustsector(40) + 3;
    EXPECT_EQ(trackoffset(), (2u * 4 + 3) * 512);
    trackreset();
}

TEST(Maps, CollectKeepsOrderAndCapacity)
{
    int32_t map[12] = {0, 0, 3, 0, 3, 3, 1, 3, 0, 0, 0, 3};
    uint32_t list[8] = {};
    EXPECT_EQ(collectclusters(map, list, 11, 8, 3), 5);
    EXPECT_EQ(std::vector<uint32_t>(list, list + 5), (std::vector<uint32_t>{2, 4, 5, 7, 11}));
    uint32_t few[3] = {9, 9, 9};
    EXPECT_EQ(collectclusters(map, few, 11, 2, 3), 2);      // a chain longer than its size
    EXPECT_EQ(few[2], 9);
    EXPECT_EQ(collectclusters(map, list, 10, 8, 3), 4);     // clusters above h not looked at
}

struct mapcase {
    const char *what;
    std::vector<uint16_t> with;     // clusters holding the value (all others hold 1)
    uint16_t h;
    int radix;
    const char *text;
};

const mapcase mapcases[] = {
    {"runs of three, one and one", {5, 6, 7, 9, 10}, 100, 10, "5-7 9 10 "},
    {"radix 16 in lower case", {26}, 100, 16, "1a "},
    {"a run of two", {5, 6}, 100, 10, "5 6 "},
    {"free 2 to 9", {2, 3, 4, 5, 6, 7, 8, 9}, 100, 10, "2-9 "},
    {"only the highest", {100}, 100, 10, "100 "},
    {"a run that reaches the end", {98, 99, 100}, 100, 16, "62-64 "},
    {"nothing", {}, 100, 10, ""},
};

TEST(Maps, Runs)
{
    for (const mapcase &c : mapcases) {
        std::vector<int32_t> map(c.h + 1u, 1);
        map[0] = map[1] = 0;        // never looked at
        for (uint16_t x : c.with) map[x] = 0;
        out.clear();
        cprint = dtest::capprint;
        cputc = capputc;
        EXPECT_EQ(mapclusters(map.data(), c.h, 0, c.radix), !c.with.empty()) << c.what;
        EXPECT_EQ(out, c.text) << c.what;
    }
}

// On a floppy of 512-byte clusters: DATA.BIN of 2048 bytes moved onto 10, 11, 40, 41;
// ONE.TXT of one byte; a directory.
struct TrackImage : Index {
    std::string img;
    void SetUp() override
    {
        Index::SetUp();
        std::string dir = vxtempdir();
        img = vxmkfat(dir, "t.img", 1474560);
        ASSERT_EQ(vxsh("cd '" + dir + "' && export MTOOLS_SKIP_CHECK=1 && "
                       "head -c 2048 /dev/zero > d && echo -n 1 > one && "
                       "mcopy -i t.img d ::DATA.BIN && mcopy -i t.img one ::ONE.TXT && "
                       "mmd -i t.img ::DIR"), 0);
        setstart(img, FLOPPYROOT, 41);
        floppyfat(img, {{2, 0}, {3, 0}, {4, 0}, {5, 0}, {41, 10}, {10, 40}, {40, 11}, {11, 0xFFF}});
        ASSERT_EQ(build(img), 1) << lasterr.message;
    }
    uint16_t ownerat(uint16_t c) { return clustowner(c); }
};

TEST_F(TrackImage, SlotsAndList)
{
    ASSERT_EQ(trackfile("A:\\DATA.BIN", (int16_t)ownerat(10)), 1);
    EXPECT_EQ(trackslots, 5);
    EXPECT_EQ(std::vector<uint16_t>(tracklist, tracklist + 5),
              (std::vector<uint16_t>{10, 11, 40, 41, 0}));
    sector = clustsector(40);
    EXPECT_EQ(trackoffset(), 1024u);
    EXPECT_EQ(trackfile(nullptr, 0), 0);    // a call while tracking ends it
    EXPECT_EQ(tracking, 0);
    uint16_t one = clustowner(6);           // ONE.TXT follows where DATA.BIN began
    ASSERT_STREQ(filepath((uint32_t)one), "\\ONE.TXT");
    ASSERT_EQ(trackfile("A:\\ONE.TXT", (int16_t)one), 1);
    EXPECT_EQ(trackslots, 1);
    EXPECT_EQ(tracklist[0], 6);
    trackfile(nullptr, 0);
    EXPECT_EQ(trackfile("A:\\DIR", (int16_t)clustowner(7)), 0);   // a directory: no size
    EXPECT_EQ(trackfile("A:\\NONE.TXT", 1), 0);
    EXPECT_EQ(tracking, 0);
}

// The command the dispatch table binds to each key of tracking and the maps.
void trackcmd(int key)
{
    if (key == 'm') mapfilecmd(key);
    else if (key == 'M') mapfreecmd(key);
    else trackfilecmd(key);
}

TEST_F(TrackImage, CommandsOfTrackingAndMaps)
{
    setvalue("verify", 0);
    setvalue("display", 1);
    struct { uint16_t clust; int key; const char *text; } rows[] = {
        {40, 0x14, " track file  \\DATA.BIN locked"},
        {40, 0x14, " file unlocked"},
        {7, 0x14, " track file  \\DIR locked lock error 0"},
        {3, 0x14, ""},                      // a free cluster names no file
        {40, 'm', " map file \\DATA.BIN\n10 11 40 41 "},
        {6, 'm', " map file \\ONE.TXT\n6 "},
        {3, 'm', ""},
        {40, 'M', " map free space\n2-5 8 9 12-39 42-2848 "},
    };
    for (auto r : rows) {
        sector = clustsector(r.clust);
        out.clear();
        trackcmd(r.key);
        EXPECT_EQ(out, r.text) << r.clust << " " << r.key;
    }
    EXPECT_EQ(tracking, 0);
    setvalue("files", 0);                   // nothing while "files" is off
    out.clear();
    trackcmd('M');
    trackcmd(0x14);
    EXPECT_EQ(out, "");
}

} // namespace
