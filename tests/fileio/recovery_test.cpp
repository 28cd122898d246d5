// Recoveries in whole sessions on images made by mtools: a file's clusters collected and
// put, a deleted file found with the directory view and put the same way, a run of
// sectors put from a file's first sector, and puts onto each kind of drive.
#include "support/images.h"
#include "support/session.h"

#include <cstdio>

namespace {

const std::string mt = "MTOOLS_SKIP_CHECK=1 ";

// Bytes of every value in no simple order, the same on every run.
std::string noise(size_t n, uint32_t seed)
{
    std::string s;
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        s += (char)(seed >> 16);
    }
    return s;
}

// A 1.44 MB floppy with clusters of four sectors (cluster c at sector 21 + 4(c - 2)), holding
// the given files.
std::string floppy(const std::string &dir, const std::vector<std::pair<std::string, std::string>> &files)
{
    std::string img = vxmkfat(dir, "r.img", 1474560, "-s 4");
    for (auto &f : files) {
        std::string host = dir + "/" + f.first;
        vxwritefile(host, f.second);
        EXPECT_EQ(vxsh(mt + "mcopy -i " + img + " " + host + " ::" + f.first), 0);
    }
    return img;
}

// A session on img, its directory the home: host files are typed as ~/NAME, which stays
// short wherever the temporary directory is.
vxresult session(const std::string &img, const std::string &keys, const std::string &ini = "")
{
    vxsession s;
    s.args = {img};
    s.env["HOME"] = img.substr(0, img.rfind('/'));
    s.keys = keys;
    s.ini = "signon off\nverify off\n" + ini;
    return vxrun(s);
}

// The keys that collect a contiguous file of size bytes from cluster c and trim it.
std::string collect(unsigned c, size_t size, unsigned clustbytes)
{
    size_t n = (size + clustbytes - 1) / clustbytes;
    std::string k = "S" + std::to_string(c) + "<Enter>";
    for (size_t i = 0; i < n; i++) k += i ? "NA" : "A";
    size_t over = n * clustbytes - size;
    if (over) k += "<C-u>" + std::to_string(over) + "<Enter>";
    return k;
}

// A fragmented file tracked: j goes from each of its clusters to the next.
TEST(Recovery, ATrackedFragmentedFileEqualsWhatMtypeGives)
{
    std::string d = vxtempdir();
    std::string img = floppy(d, {{"A1", noise(2048, 5)}, {"B1", noise(4096, 6)}, {"C1", "c"}});
    ASSERT_EQ(vxsh(mt + "mdel -i " + img + " ::B1"), 0);
    std::string data = noise(9000, 7);
    vxwritefile(d + "/D1", data);
    ASSERT_EQ(vxsh(mt + "mcopy -i " + img + " " + d + "/D1 ::D1"), 0);
    ASSERT_EQ(vxshout(mt + "mshowfat -i " + img + " ::D1"), "::/D1 <3-4> <6-8>\n");
    std::string out = d + "/d1.bin";
    vxresult r = session(img, "S3<Enter><C-t>AjAjAjAjA<C-u>1240<Enter><C-p>~/d1.bin<Enter><Esc>q",
                         "files on\n");
    EXPECT_TRUE(loghas(r.log, " \\D1 locked"));
    EXPECT_TRUE(loghas(r.log, "(09000)t"));
    std::string typed = vxshout(mt + "mtype -i " + img + " ::D1");
    EXPECT_EQ(typed, data);
    EXPECT_EQ(readall(out), typed);
}

TEST(Recovery, AFileCollectedByClustersEqualsWhatMtypeGives)
{
    std::string d = vxtempdir();
    std::string data = noise(5000, 1);
    std::string img = floppy(d, {{"FIRST.TXT", "x"}, {"DATA.BIN", data}});
    // DATA.BIN follows FIRST.TXT's one cluster.
    std::string out = d + "/got.bin";
    vxresult r = session(img, collect(3, data.size(), 2048) + "<C-p>~/got.bin<Enter>q");
    EXPECT_TRUE(loghas(r.log, "(05000)"));
    std::string typed = vxshout(mt + "mtype -i " + img + " ::DATA.BIN");
    EXPECT_EQ(typed, data);
    EXPECT_EQ(readall(out), typed);
}

// The directory view names the deleted file's first cluster and size; the clusters are
// still there to collect.
TEST(Recovery, ADeletedFileFoundInTheDirectoryView)
{
    std::string d = vxtempdir();
    std::string data = noise(7000, 2);
    std::string img = floppy(d, {{"GONE.BIN", data}, {"KEEP.TXT", "keep"}});
    ASSERT_EQ(vxsh(mt + "mdel -i " + img + " ::GONE.BIN"), 0);

    vxresult look = session(img, "H<S-F4>q");
    unsigned clust = 0, size = 0;
    for (auto &l : look.lines)
        if (l.find("ONE    .BIN") != std::string::npos) {
            std::string cols = l.substr(l.rfind(':') + 1);
            char date[20];
            ASSERT_EQ(sscanf(cols.c_str(), "%*u %19s %u %u", date, &clust, &size), 3) << l;
        }
    ASSERT_EQ(clust, 2u) << look.log;
    ASSERT_EQ(size, data.size());

    std::string out = d + "/back.bin";
    vxresult r = session(img, collect(clust, size, 2048) + "<C-p>~/back.bin<Enter>q");
    EXPECT_EQ(readall(out), data);
}

// P from the first sector of a file writes the sectors as dd reads them.
TEST(Recovery, PutSectorsEqualsDd)
{
    std::string d = vxtempdir();
    std::string img = floppy(d, {{"FIRST.TXT", "x"}, {"DATA.BIN", noise(9000, 3)}});
    std::string out = d + "/sects.bin";
    vxresult r = session(img, "S3<Enter>P<Esc>18<Enter>~/sects.bin<Enter>q");
    EXPECT_EQ(vxlastsector(r.log), 25);
    std::string dd = vxshout("dd if=" + img + " bs=512 skip=25 count=18 status=none");
    ASSERT_EQ(dd.size(), 18u * 512);
    EXPECT_EQ(readall(out), dd);
}

// The same buffer put onto the folder drive of the working directory and onto a host path.
TEST(Recovery, PutsOntoAFolderDriveAndAHostPath)
{
    std::string d = vxtempdir();
    std::string data = noise(3000, 4);
    std::string img = floppy(d, {{"DATA.BIN", data}});
    std::string host = d + "/host.bin";
    vxresult r = session(img, collect(2, data.size(), 2048) + "<C-p>C:\\PUT.BIN<Enter><C-p>" +
                                   "~/host.bin<Enter>q");
    EXPECT_EQ(readall(r.dir + "/PUT.BIN"), data) << r.log;
    EXPECT_EQ(readall(host), data);
}

// Onto a second floppy through DOS: the file system stays clean and holds the bytes.
TEST(Recovery, PutsOntoAnImageDrive)
{
    std::string d = vxtempdir();
    std::string data = noise(5000, 8);
    std::string img = floppy(d, {{"DATA.BIN", data}});
    std::string dest = vxmkfat(d, "dest.img", 1474560, "");
    vxsession s;
    s.args = {img, dest};
    s.keys = collect(2, data.size(), 2048) + "<C-p>B:\\OUT.BIN<Enter>S2<Enter>P<Esc>3<Enter>" +
             "B:\\SECTS.BIN<Enter>q";
    s.ini = "signon off\nverify off\n";
    vxresult r = vxrun(s);
    EXPECT_EQ(vxsh("fsck.fat -n " + dest + " >/dev/null"), 0) << vxshout("fsck.fat -n " + dest);
    EXPECT_EQ(vxshout(mt + "mtype -i " + dest + " ::OUT.BIN"), data) << r.log;
    EXPECT_EQ(vxshout(mt + "mtype -i " + dest + " ::SECTS.BIN"),
              vxshout("dd if=" + img + " bs=512 skip=21 count=3 status=none"));
}

// A full image drive: both puts report it, and the file system stays clean.
TEST(Recovery, AFullImageDriveIsReported)
{
    std::string d = vxtempdir();
    std::string data = noise(9000, 9);
    std::string img = floppy(d, {{"DATA.BIN", data}});
    // 100 sectors, clusters of four: 8192 bytes left after the filler.
    std::string tiny = vxmkfat(d, "tiny.img", 51200, "-F 12 -g 1/20 -r 16");
    vxwritefile(d + "/FILL", std::string(40000, 'f'));
    ASSERT_EQ(vxsh(mt + "mcopy -i " + tiny + " " + d + "/FILL ::FILL"), 0);
    vxsession s;
    s.args = {img, "--drive", "B:=" + tiny};
    s.keys = collect(2, data.size(), 2048) + "<C-p>B:\\OUT.BIN<Enter>P<Esc>20<Enter>" +
             "B:\\S.BIN<Enter>q";
    s.ini = "signon off\nverify off\nDebug on\n";
    vxresult r = vxrun(s);
    EXPECT_TRUE(loghas(r.log, " fileio:putfile DOS error code:  27h")) << r.log;
    EXPECT_TRUE(loghas(r.log, " fileio:putsects DOS error code:")) << r.log;
    EXPECT_EQ(vxsh("fsck.fat -n " + tiny + " >/dev/null"), 0) << vxshout("fsck.fat -n " + tiny);
    EXPECT_EQ(vxshout(mt + "mtype -i " + tiny + " ::OUT.BIN"), data.substr(0, 8192));
}

// C edits the collected bytes in place; the put shows the change.
TEST(Recovery, TheChangeEditorEditsTheBuffer)
{
    std::string d = vxtempdir();
    std::string data = noise(512, 10);
    std::string img = floppy(d, {{"DATA.BIN", data}});
    std::string out = d + "/c.bin";
    vxresult r = session(img, "S2<Enter>aC1<Enter>41<Enter>.<C-p>~/c.bin<Enter>q");
    EXPECT_TRUE(loghas(r.log, "(00512)*C change file buffer from 1"));
    std::string want = data;
    want[1] = 'A';
    EXPECT_EQ(readall(out).substr(0, 512), want);
}

// A missing directory: the error comes after the command, with its label and operation
// when Debug is on, and no file is made.
TEST(Recovery, PutIntoAMissingDirectoryIsReported)
{
    std::string d = vxtempdir();
    std::string img = floppy(d, {{"DATA.BIN", "data"}});
    vxresult r = session(img, "S2<Enter>a<C-p>~/nodir/x.bin<Enter>q", "Debug on\n");
    EXPECT_TRUE(loghas(r.log, " fileio:putfile Path not found")) << r.log;
    EXPECT_EQ(vxsh("test -e " + d + "/nodir"), 1);
}

} // namespace
