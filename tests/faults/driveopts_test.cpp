// Faults from the drive options and from outside: failing sectors (bad=) under every
// command that reads runs of them, a drive that is not ready at logging, find and relog, a
// write-protected image under a write, a put and a saved state, a disk that fills up
// during a put, an image cut short by another program while VORBIX runs. Each fault is
// reported with its text, the program goes on to the next command and ends normally, and
// nothing else on the image changed.
#include "crafted.h"

#include <functional>
#include <map>
#include <sys/stat.h>

using namespace faults;

namespace {

// The floppy of the crafted table: HELLO.TXT at sectors 33-34, BIG.BIN 35-40, SUB 41,
// SUB\INNER.TXT 42.
std::string floppy(const std::string &dir, const std::string &name = "a.img")
{
    return withfiles(dir, vxmkfat(dir, name, 1474560, "-n FLOPPY"));
}

struct env {
    std::string dir, img, img2, out;  // the test's directory, two images, a folder for puts
    bool mounted = false;             // out is a small file system of its own
};

struct row {
    const char *name;
    // the drive arguments (IMG stands for the image), then VORBIX's own
    std::vector<std::string> args;
    std::string keys;           // OUT stands for the host folder, typed ~/out; "q" is added
    std::vector<std::string> has;
    std::vector<std::string> hasnot = {};
    const char *ini = "";       // added to "signon off\nverify off\n"
    int code = 0;
    // What must hold afterwards beyond the log (null: the image is byte for byte as it
    // was); it gets the image's bytes from before and says what is wrong.
    std::function<std::string(const env &, const std::string &before)> after = nullptr;
    std::function<void(env &)> prepare = nullptr;
    std::map<std::string, std::string> environ = {};
};

std::string subst(std::string s, const std::string &from, const std::string &to)
{
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

std::string sizeis(const std::string &path, uint64_t n)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return path + " is missing";
    return (uint64_t)st.st_size == n ? "" : path + " has " + std::to_string(st.st_size) + " bytes";
}

// The files mtools reads from the image are the ones it wrote, and fsck.fat finds nothing.
std::string filesintact(const env &e)
{
    std::string out;
    std::string m = "MTOOLS_SKIP_CHECK=1 mtype -i '" + e.img + "' ";
    if (runout(m + "::BIG.BIN") != std::string(3000, 'B')) out += "BIG.BIN changed; ";
    if (runout(m + "::SUB/INNER.TXT") != "the inner file\n") out += "INNER.TXT changed; ";
    if (run("fsck.fat -n '" + e.img + "' >/dev/null 2>&1") != 0)
        out += runout("fsck.fat -n '" + e.img + "' 2>&1");
    return out;
}

// A second floppy for B:.
void second(env &e) { e.img2 = floppy(e.dir, "b.img"); }

const std::string CRC = "Data Error (CRC)";

const row rows[] = {
    // failing sectors under the commands that read runs of them
    {"bad_getsectors", {"--drive", "A:=IMG,bad=35-36"}, "S3<Enter>g4<Enter>nn",
     {"g get sectors 4 Data Error (CRC) continue? No", "(00512)*n next sector"}},
    {"bad_putsectors", {"--drive", "A:=IMG,bad=35-36"}, "S3<Enter>P<Esc>4<Enter>OUT/S.BIN<Enter>n",
     {"file: OUT/S.BIN  Data Error (C", "next sector Data Error (CRC)\n\nSector 35, Cluster 4:1 <BAD>"}, {}, "", 0,
     [](const env &e, const std::string &before) {
         std::string s = readall(e.out + "/S.BIN");
         if (s.size() != 4 * 512) return sizeis(e.out + "/S.BIN", 4 * 512);
         if (s.substr(0, 512) != before.substr(34 * 512, 512) || s.substr(1536) != before.substr(37 * 512, 512))
             return std::string("the good sectors are not in the file");
         return readall(e.img) == before ? std::string() : std::string("the image changed");
     }},
    {"bad_find", {"--drive", "A:=IMG,bad=100-102"}, "fNOSUCH<Enter>n",
     {"find NOSUCH Data Error (CRC) Data Error (CRC) Data Error (CRC)  not fo", "Sector 20  ROOT 2:14"}},
    // the index build fails on the sector, "files" goes off: F2 and F3 do nothing
    {"bad_indexroot", {"--drive", "A:=IMG,bad=19", "+f"}, "<F2><F3>n",
     {"\nData Error (CRC)\n\nSector 19  ROOT 1:14 <BAD>", "(00000)*\n(00000)*\n(00000)*n next sector"}},
    {"bad_indexfat", {"--drive", "A:=IMG,bad=1", "+f"}, "<F2><F3>n",
     {"\nData Error (CRC)\n", "(00000)*\n(00000)*\n(00000)*n next sector"}},
    {"bad_indexsubdir", {"--drive", "A:=IMG,bad=41", "+f"}, "<F2><F3>n",
     {"\nData Error (CRC)\n", "(00000)*\n(00000)*\n(00000)*n next sector"}},
    // the range display shows each failing sector and goes on; a drive that is not
    // ready stops it
    {"bad_range", {"--drive", "A:=IMG,bad=20-21,bad=24:2"}, "Hrn",
     {"r range 1\nData Error (CRC)\n\nSector 20  ROOT 2:14 <BAD>", "\nData Error (CRC)\n\nSector 21  ROOT 3:14 <BAD>",
      "\nSector 23  ROOT 5:14\n", "\nDrive Not Ready\n\nSector 24  ROOT 6:14 <BAD>", "n next sector\n\nSector 25  ROOT 7:14"}},
    // a drive that is not ready
    {"notready_start", {"--drive", "A:=IMG,notready"}, "", {"Drive Not Ready"}, {}, "", 2},
    {"notready_startother", {"--drive", "A:=IMG", "--drive", "B:=IMG2,notready", "b:"}, "yn",
     {"Drive Not Ready  B: Use current? (or Retry)", "n next sector\n\nSector 20  ROOT 2:14"}, {}, "", 0, nullptr, second},
    {"notready_logdisk", {"--drive", "A:=IMG", "--drive", "B:=IMG2,notready"}, "lbn",
     {"l disk B: Drive Not Ready", "n next sector\n\nSector 20  ROOT 2:14"}, {}, "", 0, nullptr, second},
    {"notready_find_stop", {"--drive", "A:=IMG,bad=100-102:2"}, "fNOSUCH<Enter>nn",
     {"find NOSUCH Drive Not Ready continue? No Drive Not Ready", "next sector Drive Not Ready\n\nSector 101, Cluster 70:1 <BAD>"}},
    {"notready_find_goon", {"--drive", "A:=IMG,bad=100-102:2"}, "fNOSUCH<Enter>yyyn",
     {"continue? Drive Not Ready continue? Drive", "continue?  not found", "Sector 20  ROOT 2:14"}},
    // a write-protected image
    {"ro_write", {"--drive", "A:=IMG,ro"}, "S10<Enter><A-w>wn",
     {"w write sector Write Protected Disk", "n next sector\n\nSector 42, Cluster 11:1"}, {}, "write on\n"},
    {"ro_putonimage", {"--drive", "A:=IMG,ro"}, "S2<Enter>g1<Enter><C-p>A:\\NEW.TXT<Enter>yn",
     {"file: A:\\NEW.TXT onto the drive being examined?  Disk is write-protec", "n next sector\n\nSector 34, Cluster 3:1"}},
    {"ro_savestate", {"--drive", "A:=IMG,ro", "/rA:\\VORBIX.SAV"}, "<C-y>n",
     {"A:\\VORBIX.SAV: Disk is write-protected", "n next sector\n\nSector 20  ROOT 2:14"}},
    // a disk that fills up during a put: the image (two clusters left), a small folder
    {"full_image", {"--drive", "A:=IMG"}, "S2<Enter>g4<Enter><C-p>A:\\FULL.BIN<Enter>yn",
     {"file: A:\\FULL.BIN onto the drive being examined?  DOS error code:  27", "n next sector\n\nSector 34, Cluster 3:1"}, {}, "", 0,
     [](const env &e, const std::string &) { return filesintact(e); },
     [](env &e) {
         vxwritefile(e.dir + "/fill", std::string((2838 - 2) * 512, 'F'));
         ASSERT_TRUE(mtools(e.img, "mcopy -i \"$I\" '" + e.dir + "/fill' ::FILL.BIN"));
     }},
    {"full_folder", {"--drive", "A:=IMG", "--folder", "D:=OUT"}, "S2<Enter>g120<C-p>D:\\FULL.BIN<Enter>n",
     {"file: D:\\FULL.BIN DOS error code:  27h", "n next sector\n\nSector 34, Cluster 3:1"}, {}, "",
     0, nullptr, [](env &e) {
         if (run("mount -t tmpfs -o size=16k vxfull '" + e.out + "' 2>/dev/null") != 0)
             GTEST_SKIP() << "no small file system can be mounted here (mount -t tmpfs needs root)";
         e.mounted = true;
     }},
    // the image cut to 20 sectors by another program (the shell command runs it)
    {"truncated", {"--drive", "A:=IMG"}, "!S20<Enter><F5>fNOSUCH<Enter><C-l>n",
     {"S cluster 20 Sector Not Found\n\nSector 51, Cluster 20:1 <BAD>",
      "n next sector Sector Not Found\n\nSector 20  ROOT 2:14 <BAD>"}, {}, "", 0,
     [](const env &e, const std::string &before) {
         std::string now = readall(e.img);
         if (now.size() != 20 * 512) return sizeis(e.img, 20 * 512);
         return now == before.substr(0, now.size()) ? std::string() : std::string("the image changed");
     },
     [](env &e) { vxwritefile(e.dir + "/cut.sh", "#!/bin/sh\ntruncate -s 10240 '" + e.img + "'\n"); run("chmod +x '" + e.dir + "/cut.sh'"); },
     {{"COMSPEC", "DIR/cut.sh"}}},
};

void PrintTo(const row &r, std::ostream *os) { *os << r.name; }
std::string rowname(const ::testing::TestParamInfo<row> &i) { return i.param.name; }

struct DriveFaults : ::testing::TestWithParam<row> {};

TEST_P(DriveFaults, ReportedAndTheProgramGoesOn)
{
    const row &r = GetParam();
    env e;
    e.dir = vxshorttempdir();   // the home, and COMSPEC's directory: DOS paths, short
    e.img = floppy(e.dir);
    e.out = e.dir + "/out";
    vxsh("mkdir -p '" + e.out + "'");
    if (r.prepare) r.prepare(e);
    if (HasFatalFailure() || IsSkipped()) return;
    std::string before = readall(e.img);

    vxsession s;
    for (const std::string &a : r.args)
        s.args.push_back(subst(subst(subst(a, "IMG2", e.img2), "IMG", e.img), "OUT", e.out));
    s.keys = subst(r.keys, "OUT", "~/out") + "q";
    s.ini = std::string("signon off\nverify off\n") + r.ini;
    s.env = r.environ;
    for (auto &kv : s.env) kv.second = subst(subst(kv.second, "IMG", e.img), "DIR", e.dir);
    s.env["HOME"] = e.dir;
    vxresult res = vxrun(s);
    if (std::getenv("VX_SHOW_LOG")) std::cout << res.log << "\n---- stderr ----\n" << res.err;

    EXPECT_EQ(res.code, r.code) << res.err;
    EXPECT_EQ(res.err.find("Sanitizer"), std::string::npos) << res.err;
    EXPECT_EQ(res.err.find("runtime error"), std::string::npos) << res.err;
    for (const std::string &t : r.has) EXPECT_TRUE(loghas(res.log, subst(t, "OUT", "~/out")));
    for (const std::string &t : r.hasnot)
        EXPECT_EQ(res.log.find(t), std::string::npos) << "\"" << t << "\" in\n" << res.log;
    if (r.after) EXPECT_EQ(r.after(e, before), "");
    else EXPECT_TRUE(readall(e.img) == before) << "the image changed";
    if (e.mounted) run("umount '" + e.out + "'");
}

INSTANTIATE_TEST_SUITE_P(Options, DriveFaults, ::testing::ValuesIn(rows), rowname);

}  // namespace
