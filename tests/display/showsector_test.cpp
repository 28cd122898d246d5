// The standard view's choices, the rest of a partial view and the file-buffer dump and
// view, in process with the hooks captured.
#include "capture.h"
#include "diskio/buffers.h"
#include "fileio/filebuf.h"
#include <cstring>

namespace {

class standard : public displaytest {
protected:
    uint8_t sec[1024] = {};
    void SetUp() override
    {
        displaytest::SetUp();
        setfloppy();
        secbuf = sec;
        // A directory entry, so the directory view is told from a dump.
        memcpy(sec, "README  TXT", 11);
    }
    void TearDown() override { secbuf = nullptr; }
    bool asentries() { return out().find("   File           Attr") != std::string::npos; }
    std::vector<std::string> addrs()
    {
        std::vector<std::string> a;
        for (auto &l : lines(out()))
            if (l.size() > 4 && l[3] == ':') a.push_back(l.substr(0, 3));
            else if (l.size() > 5 && l[4] == ':') a.push_back(l.substr(0, 4));
        return a;
    }
};

TEST_F(standard, RestOfAPartialViewBySectorSize)
{
    struct { uint16_t size; const char *first, *last; size_t n; } cases[] = {
        // size first  last  lines
        {512,  "128", "496", 24},
        {1024, "0128", "0112", 64},
        {128,  "000", "112", 8},
    };
    for (auto &c : cases) {
        diskinfo.secsize = c.size;
        clear();
        showrest();
        auto a = addrs();
        ASSERT_EQ(a.size(), c.n) << c.size;
        EXPECT_EQ(a.front(), c.first) << c.size;
        EXPECT_EQ(a.back(), c.last) << c.size;
        EXPECT_EQ(redisplay, 0);
    }
}

TEST_F(standard, RestIsTheWholeViewAgainWhenNotPartial)
{
    // setting, value
    const struct { settingname setting; int value; } rows[] = {{"ascii", 1}, {"partial", 0}};
    for (auto &r : rows) {
        const char *name = settings[r.setting.index].name;
        settingsreset();
        setvalue(r.setting, r.value);
        redisplay = 0;
        clear();
        showrest();
        EXPECT_EQ(out(), "") << name;
        EXPECT_EQ(redisplay, 1) << name;
    }
    settingsreset();
    lines50 = 1;
    redisplay = 0;
    showrest();
    EXPECT_EQ(redisplay, 1);
    lines50 = 0;
}

TEST_F(standard, DirectorySectorsWithTranslate)
{
    setvalue("translate", 1);
    // Root sectors, whole 32-bit compare.
    for (uint32_t s : {19u, 32u}) {
        clear();
        gosector(s);
        showsector();
        EXPECT_TRUE(asentries()) << s;
    }
    for (uint32_t s : {18u, 33u, 19u + 65536u}) {
        clear();
        gosector(s);
        showsector();
        EXPECT_FALSE(asentries()) << s;
    }
    // The current directory's first cluster (cluster 5 is sector 36), not its next one.
    curdircluster = 5;
    clear();
    gosector(36);
    showsector();
    EXPECT_TRUE(asentries());
    clear();
    gosector(37);
    showsector();
    EXPECT_FALSE(asentries());
    curdircluster = 0;
    // Without "translate" a root sector is a dump.
    setvalue("translate", 0);
    clear();
    gosector(19);
    showsector();
    EXPECT_FALSE(asentries());
}

TEST_F(standard, DirectoryClustersByTheIndex)
{
    filerec recs[3] = {{"\\", 1, 0}, {"SUB", 1, 0}, {"A.TXT", 0, 1}};
    int32_t map[2849] = {};
    map[6] = 1;                 // a further cluster of SUB
    map[7] = 2;                 // a file
    filetab = recs;
    clustmap = map;
    nfiles = 3;
    indexbuilt = 1;
    setvalue("translate", 1);
    setvalue("files", 1);
    gosector(37);
    showsector();
    EXPECT_TRUE(asentries());
    clear();
    gosector(38);
    showsector();
    EXPECT_FALSE(asentries());
    clear();
    setvalue("files", 0);       // the index is used only while "files" is on
    gosector(37);
    showsector();
    EXPECT_FALSE(asentries());
    filetab = nullptr;
    clustmap = nullptr;
    indexbuilt = 0;
    nfiles = 1;
}

TEST_F(standard, LayoutChoice)
{
    gosector(40);
    showsector();           // partial: a blank line, status, 8 lines, a newline
    auto l = lines(out());
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(l[2], "Sector 40, Cluster 9:1");
    EXPECT_EQ(addrs().size(), 8u);
    EXPECT_EQ(l.back(), "");

    clear();
    lines50 = 1;
    showsector();
    EXPECT_EQ(addrs().size(), 32u);
    lines50 = 0;

    clear();
    setvalue("partial", 0);
    showsector();           // the full dump; no newline around it
    EXPECT_EQ(out().rfind("\nSector 40, Cluster 9:1\n000: ", 0), 0u) << out();
}

// ---- the file-buffer dump and view -----------------------------------------------------------

class bufferview : public displaytest {
protected:
    uint8_t data[1000];
    void SetUp() override
    {
        displaytest::SetUp();
        setfloppy();
        for (unsigned i = 0; i < sizeof data; i++) data[i] = (uint8_t)(i % 10 == 9 ? '\n' : 'a' + i % 10);
        filebuf = data;
        filebuflen = sizeof data;
    }
    void TearDown() override
    {
        filebuf = nullptr;
        filebuflen = 0;
    }
    void keys(const char *k)
    {
        char err[80];
        ASSERT_EQ(keys_script(k, err, sizeof err), 0) << err;
    }
};

TEST_F(bufferview, DumpPagesThroughTheBuffer)
{
    keys("<Enter><Enter><Enter><Enter>");
    bufview('d');
    EXPECT_EQ(out().rfind(" dump file buffer from \n\n0000: ", 0), 0u) << out();
    EXPECT_EQ(viewpos, 256);
    bufview('d');
    EXPECT_EQ(viewpos, 512);
    bufview('d');
    EXPECT_EQ(viewpos, 768);
    clear();
    bufview('d');           // 768..999 in 15 lines, an empty line, then one line from 0
    EXPECT_EQ(viewpos, 16);
    EXPECT_NE(out().find("\n0992: 63 64 65 66 67 68 69 0a cdefghi.\n\n0000: "),
              std::string::npos) << out();
}

TEST_F(bufferview, TypedOffsetsAndCancel)
{
    // Four digits end the entry without Enter.
    keys("990<Enter>10001001<Esc>");
    bufview('d');
    EXPECT_EQ(viewpos, 240);        // 990..999, then 15 lines from 0
    bufview('d');                   // the length itself starts at 0
    EXPECT_EQ(viewpos, 256);
    bufview('d');                   // too large: the offset stays
    EXPECT_EQ(viewpos, 256 + 256);
    clear();
    clear();
    uint16_t before = viewpos;
    bufview('d');                   // cancelled: nothing more
    EXPECT_EQ(viewpos, before);
    EXPECT_EQ(out(), " dump file buffer from ");
}

TEST_F(bufferview, ViewShowsTwentyOneLinesAndTheNextOffset)
{
    setvalue("radix", 16);
    keys("<Enter><Enter>");
    bufview('v');
    EXPECT_EQ(viewpos, 210);
    EXPECT_EQ(out().rfind(" view file buffer from \n0:\nabcdefghi\n", 0), 0u) << out();
    EXPECT_EQ(out().substr(out().size() - 4), "\nD2:");
    clear();
    bufview('v');
    EXPECT_EQ(out().rfind(" view file buffer from \nd2:\n", 0), 0u) << out();
}

TEST_F(bufferview, EmptyBufferDoesNothing)
{
    filebuflen = 0;
    bufview('d');
    bufview('v');
    EXPECT_EQ(out(), "");
}

}  // namespace
