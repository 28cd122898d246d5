// I in whole sessions with the file index: the file that owns the current cluster goes
// into the buffer through the filters; directories, clusters without an owner and a
// drive without an index give nothing.
#include "support/images.h"
#include "support/session.h"

namespace {

const std::string mt = "MTOOLS_SKIP_CHECK=1 ";

TEST(InsertOwner, Rows)
{
    std::string d = vxtempdir();
    std::string text = "A note\r\nworth keeping.\r\n";
    std::string bin;
    for (int i = 0; i < 3000; i++) bin += (char)(i * 37);
    std::string printable;      // what the default filter (strip) keeps of bin
    for (char c : bin) {
        unsigned char b = (unsigned char)c;
        if ((b >= 0x20 && b <= 0x7E) || (b >= 0x09 && b <= 0x0D)) printable += c;
    }
    // Clusters of four sectors: SUB at 2 (sector 21), NOTE.TXT at 3, BIN.DAT at 4 and 5.
    std::string img = vxmkfat(d, "i.img", 1474560, "-s 4");
    vxwritefile(d + "/NOTE.TXT", text);
    vxwritefile(d + "/BIN.DAT", bin);
    ASSERT_EQ(vxsh(mt + "mmd -i " + img + " ::SUB"), 0);
    ASSERT_EQ(vxsh(mt + "mcopy -i " + img + " " + d + "/NOTE.TXT ::SUB/NOTE.TXT"), 0);
    ASSERT_EQ(vxsh(mt + "mcopy -i " + img + " " + d + "/BIN.DAT ::BIN.DAT"), 0);

    struct {
        const char *what;
        const char *ini;
        const char *keys;       // before the put of the buffer
        const char *has;        // in the log, or null
        std::string buffer;     // what the put writes ("" : nothing collected)
    } rows[] = {
        {"a text file goes in whole", "files on\n", "S3<Enter>I",
         " insert file \\SUB\\NOTE.TXT inserting", text},
        {"from its last cluster too, filtered", "files on\n", "S5<Enter>I",
         " insert file \\BIN.DAT inserting", printable},
        {"a directory is refused", "files on\n", "S2<Enter>I", " can not insert directories", ""},
        {"the root has no owner", "files on\n", "HI", nullptr, ""},
        {"a free cluster has no owner", "files on\n", "S9<Enter>I", nullptr, ""},
        {"without the index nothing happens", "files off\n", "S3<Enter>I", nullptr, ""},
        {"verify asks; no inserts nothing", "files on\nverify on\n", "S3<Enter>In",
         " insert file \\SUB\\NOTE.TXT? No", ""},
        {"verify asks; yes inserts", "files on\nverify on\n", "S3<Enter>Iy",
         " insert file \\SUB\\NOTE.TXT? Yesinserting", text},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        std::string home = vxtempdir();
        vxsession s;
        s.args = {img};
        s.env["HOME"] = home;   // the put's file, typed short
        // The put asks for a name only when the buffer holds bytes: an empty buffer is
        // seen at the prompt after the command instead, where the script ends.
        s.keys = r.keys;
        if (!r.buffer.empty()) *s.keys += "<C-p>~/buf.bin<Enter>yq";
        s.ini = std::string("signon off\nverify off\n") + r.ini;
        vxresult res = vxrun(s);
        if (r.has) {
            EXPECT_TRUE(loghas(res.log, r.has));
        }
        if (r.buffer.empty()) {
            ASSERT_FALSE(res.lines.empty());
            EXPECT_EQ(res.lines.back().substr(0, 7), "(00000)") << res.log;
        } else {
            EXPECT_EQ(readall(home + "/buf.bin"), r.buffer) << res.log;
        }
    }
}

} // namespace
