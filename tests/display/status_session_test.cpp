// The status line and the range display in whole sessions.
#include "sessions.h"

namespace {

struct statusrow {
    const char *what;
    std::string mkfs;        // mkfs.fat arguments of the floppy
    std::string ini;
    unsigned sector;
    const char *line;
};

TEST(statussession, RowsOfTheLayout)
{
    const statusrow rows[] = {
        {"boot", "", "logical off\n", 0, "Sector 0  BOOT (t0,h0,s1)"},
        {"second FAT", "", "logical off\n", 12, "Sector 12  FAT 2 3:9 12-BIT (t0,h0,s13)"},
        {"root", "", "logical off\n", 19, "Sector 19  ROOT 1:14 (t0,h1,s2)"},
        {"data", "", "logical off\n", 35, "Sector 35, Cluster 4:1 (t0,h1,s18)"},
        {"logical on", "", "", 35, "Sector 35, Cluster 4:1"},
        {"two reserved: boot", "-R 2", "", 1, "Sector 1  BOOT 2:2"},
        {"two reserved: FAT 1", "-R 2", "", 2, "Sector 2  FAT 1 1:9 12-BIT"},
        {"two reserved: end of FAT 2", "-R 2", "", 19, "Sector 19  FAT 2 9:9 12-BIT"},
        {"one FAT", "-f 1", "", 10, "Sector 10  ROOT 1:14"},
        {"radix 16", "-s 2", "radix=16\n", 0, nullptr},      // filled in below
    };
    // The rows only read: rows of the same layout share its image.
    for (const statusrow &row : rows) {
        std::string img = vxsharedfloppy(row.mkfs);
        unsigned sec = row.sector;
        std::string line = row.line ? row.line : "";
        std::string keys;
        if (!row.line) {
            // The second sector of cluster 26, from the image's own layout.
            std::string b = vxreadfile(img).substr(0, 32);
            unsigned res = (uint8_t)b[14] | (uint8_t)b[15] << 8, fats = (uint8_t)b[16];
            unsigned ents = (uint8_t)b[17] | (uint8_t)b[18] << 8;
            unsigned fsz = (uint8_t)b[22] | (uint8_t)b[23] << 8;
            unsigned data = res + fats * fsz + ents / 16;
            sec = data + 24 * 2 + 1;
            char hex[16];
            snprintf(hex, sizeof hex, "%x", sec);
            keys = std::string("<C-s>") + hex + "<Enter>";
            line = "Sector " + std::to_string(sec) + ", Cluster 1a:2";
        } else {
            keys = "<C-s>" + std::to_string(sec) + "<Enter>";
        }
        vxresult r = session({img}, keys, row.ini);
        EXPECT_TRUE(logcontains(r.log, "\n" + line)) << row.what;
        if (row.mkfs == "-f 1") {
            vxresult all = session({img}, "<C-s>10<Enter>n<C-j>nnnn", "");
            EXPECT_EQ(all.log.find("FAT 2"), std::string::npos) << all.log;
        }
    }
}

TEST(statussession, FailedReadShowsBad)
{
    std::string dir = vxtempdir(), img = floppyimg(dir);
    vxresult r = session({"--drive", "A:=" + img + ",bad=40"}, "<C-s>40<Enter>",
                         "logical off\n");
    EXPECT_TRUE(loghas(r.log, "\nSector 40, Cluster 9:1 (t1,h0,s5) <BAD>\n"));
    EXPECT_TRUE(loghas(r.log, "Data Error (CRC)"));
}

TEST(statussession, CtrlJShowsTheStatusLineAlone)
{
    std::string dir = vxtempdir(), img = floppyimg(dir);
    vxresult r = session({img}, "<C-s>35<Enter><C-j>");
    EXPECT_TRUE(logcontains(r.log, "(00000)*^J\nSector 35, Cluster 4:1\n(00000)*"));
}

// ---- the range display ---------------------------------------------------------------------

TEST(rangesession, KeyThatIsNeitherDigitNorBlankStops)
{
    std::string dir = vxtempdir(), img = floppyimg(dir);
    vxresult r = session({img}, "<C-s>100<Enter>r<busy>x");
    EXPECT_TRUE(loghas(r.log, "(00000)*r range 1\n\nSector 101, Cluster 70:1\n"));
    EXPECT_EQ(r.log.find("Sector 102"), std::string::npos);
    EXPECT_EQ(r.log.find("File Contents"), std::string::npos);    // the x was taken
    EXPECT_EQ(r.code, 4);
}

TEST(rangesession, BackwardsAndByCluster)
{
    std::string dir = vxtempdir(), img = floppyimg(dir, "-s 4");
    vxresult r = session({img}, "<C-s>100<Enter><C-r><busy>q");
    EXPECT_TRUE(loghas(r.log, "(00000)*^R range -1\n\nSector 99"));
    r = session({img}, "<C-s>100<Enter>R<busy>q");
    EXPECT_TRUE(loghas(r.log, "(00000)*R range 4\n\nSector 104"));
}

TEST(rangesession, ReadErrorsAreShownAndNotReadyEnds)
{
    // 102 fails with a CRC error (shown, the display goes on); 104 is not ready (the end).
    std::string dir = vxtempdir(), img = floppyimg(dir);
    vxresult r = session({"--drive", "A:=" + img + ",bad=102,bad=104:2"}, "<C-s>100<Enter>r");
    EXPECT_TRUE(loghas(r.log, "\nSector 101, Cluster 70:1\n"));
    EXPECT_TRUE(loghas(r.log, "Data Error (CRC)"));
    EXPECT_TRUE(loghas(r.log, "Sector 102, Cluster 71:1 <BAD>"));
    EXPECT_TRUE(loghas(r.log, "\nSector 103, Cluster 72:1\n"));
    EXPECT_TRUE(loghas(r.log, "Drive Not Ready"));
    EXPECT_EQ(r.log.find("Sector 105"), std::string::npos);
    EXPECT_EQ(r.code, 4);       // back at the prompt, which found the script used up
}

TEST(rangesession, BlankPausesUntilAKey)
{
    // The Z after the blank is the key the pause waits for: it never reaches the prompt
    // (where it would list the parameters).
    std::string dir = vxtempdir(), img = floppyimg(dir);
    vxresult r = session({"--drive", "A:=" + img + ",bad=103:2"}, "<C-s>100<Enter>r<busy><Space>Z");
    EXPECT_TRUE(loghas(r.log, "Sector 102, Cluster 71:1"));
    EXPECT_TRUE(loghas(r.log, "Drive Not Ready"));
    EXPECT_EQ(r.log.find("ON:"), std::string::npos);
}

}  // namespace
