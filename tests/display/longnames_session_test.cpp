// Pieces of long names in the directory view of a root written by mcopy: sequence number,
// last piece, checksum of the short name and the 13 characters, in the columns of the
// other entries, under Shift-F4 and with "translate".
#include "sessions.h"

namespace {

// The checksum a piece carries: of the 11 bytes of its short name.
unsigned shortsum(const std::string &name11)
{
    unsigned char sum = 0;
    for (unsigned char c : name11)
        sum = (unsigned char)(((sum & 1) << 7) + (sum >> 1) + c);
    return sum;
}

std::string hex2(unsigned v)
{
    char b[8];
    snprintf(b, sizeof b, "%02X", v);
    return b;
}

// Three files with long names: one in code page 437, one with a character outside it
// (U+2605), one deleted.
std::string longimg(const std::string &dir)
{
    std::string img = floppyimg(dir), src = dir + "/src";
    vxwritefile(src, "x");
    std::string m = "MTOOLS_SKIP_CHECK=1 ", i = " -i '" + img + "' ";
    EXPECT_EQ(vxsh(m + "mcopy" + i + "'" + src + "' '::A long file name.txt' && " + m + "mcopy" + i +
                   "'" + src + "' '::\xce\xa9mega \xe2\x98\x85 \xc3\x9cn\xc3\xaf" "code.dat' && " + m + "mcopy" +
                   i + "'" + src + "' '::gone with a long name.txt' && " + m + "mdel" + i +
                   "'::gone with a long name.txt'"),
              0);
    return img;
}

TEST(longnames, PiecesShownAsWhatTheyAre)
{
    std::string dir = vxtempdir(), img = longimg(dir);
    std::string root = vxreadfile(img).substr(19 * 512, 512);
    // Each name's pieces come before its short entry: entries 2, 5 and 8.
    std::string s1 = hex2(shortsum(root.substr(2 * 32, 11)));
    std::string s2 = hex2(shortsum(root.substr(5 * 32, 11)));
    std::string s3 = hex2(shortsum("G" + root.substr(8 * 32 + 1, 10)));   // before the deletion
    ASSERT_EQ(root.substr(2 * 32, 11), "ALONGF~1TXT");
    const std::string pieces =
        "   ame.txt         LFN    part   2   last       sum " + s1 + "h\n"
        "   A long file n   LFN    part   1              sum " + s1 + "h\n";
    const std::string cp437 =
        "   de.dat          LFN    part   2   last       sum " + s2 + "h\n"
        "   " + glyphs("\xea") + "mega ? " + glyphs("\x9a") + "n" + glyphs("\x8b") +
        "co   LFN    part   1              sum " + s2 + "h\n";
    const std::string deleted =
        "   ong name.txt    LFN    deleted               sum " + s3 + "h\n"
        "   gone with a l   LFN    deleted               sum " + s3 + "h\n";
    struct row { const char *what, *keys, *ini; };
    const row rows[] = {
        {"Shift-F4", "<C-s>19<Enter><S-F4>", ""},
        {"translate", "<C-s>19<Enter>", "translate on\n"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        vxresult res = session({img}, r.keys, r.ini);
        EXPECT_TRUE(loghas(res.log, "\n" + pieces + "   ALONGF~1.TXT   ____A   "));
        EXPECT_TRUE(loghas(res.log, "\n" + cp437));
        EXPECT_TRUE(loghas(res.log, "\n" + deleted));
        EXPECT_FALSE(loghas(res.log, "31:63:31"));
    }
}

// The columns hold: the piece's fields end where the entries' fields end.
TEST(longnames, ColumnsOfTheOtherEntries)
{
    std::string dir = vxtempdir(), img = longimg(dir);
    vxresult r = session({img}, "<C-s>19<Enter><S-F4>");
    const std::string hdr = "   File           Attr    Time       Date       Cluster      Size";
    size_t at = r.log.find("\n   A long file n");
    ASSERT_NE(at, std::string::npos) << r.log;
    std::string piece = r.log.substr(at + 1, r.log.find('\n', at + 1) - at - 1);
    at = r.log.find("\n   ALONGF~1.TXT");
    ASSERT_NE(at, std::string::npos);
    std::string entry = r.log.substr(at + 1, r.log.find('\n', at + 1) - at - 1);
    // Attributes at 18..22, time 26..33, cluster 48..54 (from the line's start).
    EXPECT_EQ(piece.substr(18, 5), " LFN ");
    EXPECT_EQ(entry.substr(18, 5), "____A");
    EXPECT_EQ(piece.substr(26, 8), "part   1");
    EXPECT_EQ(entry[28], ':');
    EXPECT_EQ(piece.size(), 55u);               // "sum XXh" ends the cluster's column
    EXPECT_EQ(piece.substr(48, 7).substr(0, 4), "sum ");
    EXPECT_NE(entry.substr(48, 7).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(hdr.find("Cluster"), 48u);
}

}  // namespace
