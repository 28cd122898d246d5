// --undelete, --undelete-all: the deleted files written into a host directory, against
// what tsk_recover gives back; the files chosen by path; the refusals; and names from a
// crafted disk that must stay inside the directory.
#include "deleted_fixture.h"
#include <ctime>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace rtest;

// The files under dir, by their paths relative to it.
std::set<std::string> filesunder(const std::string &dir)
{
    std::set<std::string> v;
    for (const std::string &l : vxlines(vxshout("cd '" + dir + "' && find . -type f | cut -c3-"))) v.insert(l);
    return v;
}

// A host file's modification time as the report writes a write time (local time).
std::string mtimetext(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "none";
    struct tm tm;
    localtime_r(&st.st_mtime, &tm);
    char b[24];
    strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
    return b;
}

std::map<std::string, std::vector<std::string>> bypath(const rptresult &r)
{
    std::map<std::string, std::vector<std::string>> m;
    for (const auto &row : r.rows) m[row[0]] = row;
    return m;
}

TEST(Undelete, GivesBackWhatTskRecoverDoesWithNamesAndTimes)
{
    for (const deletedimage &d : {deletedimages[0], deletedimages[1], deleted32}) {
        SCOPED_TRACE(d.what);
        std::string dir = vxtempdir(), img = deletedimg(dir, d), to = dir + "/out";
        rptresult r = report({"--undelete-all", "--to", to, img});
        ASSERT_EQ(r.code, 1) << dump(r);          // the partly overwritten file
        ASSERT_EQ(r.header, (std::vector<std::string>{"path", "short", "size", "written", "result", "file", "why"}));
        ASSERT_EQ(vxsh("tsk_recover '" + img + "' '" + dir + "/tsk' >/dev/null && tsk_recover -e '" + img + "' '" +
                       dir + "/tske' >/dev/null"),
                  0);
        std::set<std::string> ours = filesunder(to);
        EXPECT_EQ(ours, filesunder(dir + "/tsk")) << dump(r);
        EXPECT_GE(ours.size(), 7u);
        for (const std::string &f : ours)
            EXPECT_EQ(vxsh("cmp -s '" + to + "/" + f + "' '" + dir + "/tske/" + f + "'"), 0) << f;
        auto rows = bypath(r);
        // the entries' write times, a deleted directory's too, and the sizes
        for (const auto &[path, row] : rows) {
            SCOPED_TRACE(path);
            if (row[5] == "-") continue;
            EXPECT_EQ(mtimetext(to + "/" + row[5]), row[3]);
            if (row[5].back() != '/') {
                EXPECT_EQ(std::to_string(vxreadfile(to + "/" + row[5]).size()), row[2]);
            }
        }
        ASSERT_TRUE(rows.count("\\Docs\\Partly gone.bin")) << dump(r);
        EXPECT_EQ(rows["\\Docs\\Partly gone.bin"][4], "partly");
        EXPECT_EQ(rows["\\Docs\\Partly gone.bin"][6], "some of its clusters were taken since: what they held is lost");
        EXPECT_EQ(rows["\\Old Folder"][4] + " " + rows["\\Old Folder"][5], "whole Old Folder/");
        for (const char *whole : {"\\Contiguous one.bin", "\\Fragmented file.bin", "\\Old Folder\\Ωmega 日本.txt"})
            EXPECT_EQ(rows[whole][4], "whole") << whole;
        // again, in JSON, over what is there now
        rptresult j = report({"--undelete", "\\Contiguous one.bin", "--to", to, "--force", "--json", img});
        ASSERT_EQ(j.code, 0) << dump(j);
        ASSERT_EQ(j.rows.size(), 1u);
        EXPECT_EQ(j.rows[0][0].substr(0, 31), "{\"path\":\"\\\\Contiguous one.bin\",");
        EXPECT_NE(j.out.find("\"result\":\"whole\",\"file\":\"Contiguous one.bin\""), std::string::npos) << j.out;
    }
}

// The paths pick deleted files, a deleted directory with what it held, or every deleted
// file below a directory that is there.
TEST(Undelete, ThePathsChooseTheFiles)
{
    std::string dir = vxtempdir(), img = deletedimg(dir, deletedimages[0]);
    struct {
        std::vector<std::string> args;
        int code;
        std::set<std::string> files;
    } rows[] = {
        {{"--undelete", "\\Old Folder"}, 0, {"Old Folder/inner one.txt", "Old Folder/Ωmega 日本.txt"}},
        {{"--undelete", "/docs"}, 1, {"Docs/Partly gone.bin"}},
        {{"--undelete=\\Contiguous one.bin", "--undelete", "\\FRAGME~1.BIN"}, 0, {"Contiguous one.bin", "Fragmented file.bin"}},
        // the lost first character of a name without a long one
        {{"--undelete", "\\_OLE.DAT", "--first-char", "h"}, 0, {"HOLE.DAT"}},
    };
    int k = 0;
    for (auto &row : rows) {
        std::string to = dir + "/to" + std::to_string(k++);
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"--to", to, img});
        rptresult r = report(args);
        EXPECT_EQ(r.code, row.code) << dump(r);
        EXPECT_EQ(filesunder(to), row.files) << dump(r);
    }
}

// What cannot come back whole is said: a sector that cannot be read (zeros in its place,
// the size kept), a first cluster in use since (nothing written), a size beyond what the
// drive holds (the file ends where the drive does), a drive that cannot be read at all
// (exit 2).
TEST(Undelete, WhatCannotComeBackIsSaid)
{
    std::string dir = vxtempdir(), base = deletedimg(dir, deletedimages[0]);
    std::map<std::string, long> start;
    for (const auto &row : report({"--list", base}).rows) start[row[0]] = atol(row[4].c_str());
    long cont = start["\\Contiguous one.bin"], old = start["\\Old Folder"];
    ASSERT_GT(cont, 1);
    ASSERT_GT(old, 1);
    struct {
        const char *what, *option;
        long taken;                     // a cluster to mark in use (0: none)
        bool huge;                      // the file's entry says 2 GB
        const char *path;
        int code;
        std::string row;                // result and why of the path's record ("": none)
    } rows[] = {
        {"bad sector", ",bad=", 0, false, "\\Contiguous one.bin", 1, "partly\ta sector could not be read: zeros in its place"},
        {"file's cluster taken", "", cont, false, "\\Contiguous one.bin", 1, "not\tits first cluster is taken since"},
        {"directory's cluster taken", "", old, false, "\\Old Folder", 1, "not\tits first cluster is taken since"},
        {"size beyond the drive", "", 0, true, "\\Contiguous one.bin", 1,
         "partly\tthe drive ends before its size: the file ends there"},
        {"not ready", ",notready", 0, false, "\\Contiguous one.bin", 2, ""},
    };
    int k = 0;
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        std::string img = dir + "/w" + std::to_string(k) + ".img", to = dir + "/to" + std::to_string(k++);
        ASSERT_EQ(vxsh("cp '" + base + "' '" + img + "'"), 0);
        if (r.taken) fat12(img, 2, {{(uint16_t)r.taken, 0xFFF}});
        if (r.huge) {
            size_t at = readbytes(img, itest::FLOPPYROOT, 14 * 512).find("\xE5" "ONTIG~1BIN");
            ASSERT_NE(at, std::string::npos);
            vxpatch(img, itest::FLOPPYROOT + at + 28, itest::le(0x7FFFFFFF, 4));
        }
        std::string opt = r.option;
        if (opt == ",bad=") opt += std::to_string(33 + cont - 2);
        rptresult u = report({"--drive", "A:=" + img + opt, "--undelete", r.path, "--to", to});
        EXPECT_EQ(u.code, r.code) << dump(u);
        std::string got;
        for (const auto &row : u.rows)
            if (row[0] == r.path) got = row[4] + "\t" + row[6];
        EXPECT_EQ(got, r.row) << dump(u);
    }
    // the sector that could not be read is zeros, the rest is there
    std::string data = vxreadfile(dir + "/to0/Contiguous one.bin");
    ASSERT_EQ(data.size(), 1536u);
    EXPECT_EQ(data.substr(0, 512), std::string(512, '\0'));
    EXPECT_EQ(data.substr(512), vxreadfile(dir + "/cont").substr(512));
    EXPECT_EQ(filesunder(dir + "/to1"), std::set<std::string>{});
    // the data up to where the drive ends, nothing made up after it
    std::string huge = vxreadfile(dir + "/to3/Contiguous one.bin");
    EXPECT_GT(huge.size(), 1536u);
    EXPECT_LT(huge.size(), 1474560u);
    EXPECT_EQ(huge.substr(0, 1536), vxreadfile(dir + "/cont"));
}

// A file far beyond 64 KB comes back whole, through every cluster of it.
TEST(Undelete, LargeFilesComeBackWhole)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "l.img", 16u << 20, "-F 16 -s 4");
    itest::mt(img, "cd '" + dir + "'; seq 1 400000 > big; mcopy -i \"$I\" big '::A big one.txt';"
                   "mdel -i \"$I\" '::A big one.txt'");
    rptresult r = report({"--undelete-all", "--to", dir + "/to", img});
    EXPECT_EQ(r.code, 0) << dump(r);
    EXPECT_EQ(vxsh("cmp '" + dir + "/big' '" + dir + "/to/A big one.txt'"), 0);
}

// A bad command line (exit 64) writes nothing.
TEST(Undelete, RefusalsWriteNothing)
{
    std::string dir = vxtempdir(), img = deletedimg(dir, deletedimages[0]), to = dir + "/to";
    ASSERT_EQ(vxsh("mkdir '" + to + "' && echo mine > '" + to + "/_OLE.DAT' && echo f > '" + dir + "/file'"), 0);
    struct {
        std::vector<std::string> args;
        std::string err;
    } rows[] = {
        {{"--undelete", "\\No such.txt", "--to", to}, "vorbix: \\No such.txt: no such file or directory on the drive\n"},
        {{"--undelete", "\\Docs\\Kept file.txt", "--to", to},
         "vorbix: \\Docs\\Kept file.txt: not deleted (only deleted files are written)\n"},
        {{"--undelete", "\\Docs\\..", "--to", to}, "vorbix: \\Docs\\..: no such file or directory on the drive\n"},
        {{"--undelete-all", "--to", to}, "vorbix: " + to + "/_OLE.DAT: is there already (--force replaces it)\n"},
        {{"--undelete-all", "--to", "A:\\SAVED"},
         "vorbix: --to A:\\SAVED: names a drive of VORBIX (recovered files go to a host directory, never onto an image)\n"},
        {{"--undelete-all", "--to", dir + "/file"}, "vorbix: --to " + dir + "/file: not a directory\n"},
        {{"--undelete-all", "--to", dir + "/no/such"}, "vorbix: --to " + dir + "/no/such: no such directory, nor one to make it in\n"},
        {{"--undelete-all"}, "vorbix: --undelete-all: needs --to DIR, the host directory the files go into\n"},
        {{"--list", "--force"}, "vorbix: --force: belongs to --undelete\n"},
        {{"--undelete-all", "--to", to, "--first-char", "/"},
         "vorbix: --first-char /: needs one letter, digit or one of ! # $ % & ' ( ) - @ ^ _ ` { } ~\n"},
        {{"--undelete-all", "--undelete", "\\_OLE.DAT", "--to", to},
         "vorbix: --undelete \\_OLE.DAT: one report at a time (--undelete-all is given)\n"},
    };
    for (auto &row : rows) {
        std::vector<std::string> args = row.args;
        args.push_back(img);
        rptresult r = report(args);
        EXPECT_EQ(r.code, 64) << dump(r);
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(filesunder(to), std::set<std::string>{"_OLE.DAT"}) << dump(r);
    }
    EXPECT_EQ(vxreadfile(to + "/_OLE.DAT"), "mine\n");
    // a directory still to be made is made only when the files go into it
    rptresult n = report({"--undelete", "\\No such.txt", "--to", dir + "/made", img});
    EXPECT_EQ(n.code, 64) << dump(n);
    EXPECT_NE(access((dir + "/made").c_str(), F_OK), 0);
    // --force replaces it
    rptresult f = report({"--undelete-all", "--to", to, "--force", img});
    EXPECT_EQ(f.code, 1) << dump(f);
    EXPECT_EQ(vxreadfile(to + "/_OLE.DAT").size(), 90u);
    // but never the image being read, whatever its name
    std::string self = dir + "/self";
    ASSERT_EQ(vxsh("mkdir '" + self + "' && cp '" + img + "' '" + self + "/_OLE.DAT'"), 0);
    rptresult i = report({"--drive", "A:=" + self + "/_OLE.DAT", "--undelete", "\\_OLE.DAT", "--to", self, "--force"});
    EXPECT_EQ(i.code, 1) << dump(i);
    ASSERT_EQ(i.rows.size(), 1u) << dump(i);
    EXPECT_EQ(i.rows[0][4] + " " + i.rows[0][6], "not the host directory did not take it: Permission denied");
    EXPECT_EQ(vxsh("cmp -s '" + img + "' '" + self + "/_OLE.DAT'"), 0);
}

// A directory on a file system that lies inside the image being read is refused: here a
// second partition of the same disk image, mounted through a loop device.
TEST(Undelete, NeverIntoAFileSystemInsideTheImage)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    std::string dir = vxtempdir(), img = dir + "/disk.img", mnt = dir + "/mnt";
    ASSERT_EQ(vxsh("cd '" + dir + "' && truncate -s 40M disk.img && printf 'start=2048, size=32768, type=6\\n"
                   "start=34816, type=83\\n' | sfdisk -q disk.img && mkfs.fat -F 16 --offset 2048 disk.img 16384 "
                   ">/dev/null 2>&1 && mkfs.ext2 -q -b 1024 -E offset=17825792 disk.img 4096 && mkdir mnt"),
              0);
    if (vxsh("mount -o loop,offset=17825792 '" + img + "' '" + mnt + "' 2>/dev/null") != 0)
        GTEST_SKIP() << "no loop mounts here";
    rptresult r = report({"--drive", "C:=" + img + ",part=1", "--undelete-all", "--to", mnt + "/saved"});
    vxsh("umount '" + mnt + "'");
    EXPECT_EQ(r.code, 64) << dump(r);
    EXPECT_EQ(r.err, "vorbix: --to " + mnt + "/saved: is on a file system inside the image of drive C: "
                     "(recovered files never go onto an image)\n");
}

// Long names a crafted disk holds: a separator, "..", a control character. Each file is
// written under DIR, under a name with '_' for what a host name cannot safely hold; a
// name that comes out as another's is written beside it.
TEST(Undelete, CraftedNamesStayInside)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "c.img", 1474560, ""), to = dir + "/in/to";
    // one piece of long name each (13 characters at most), a short name beginning with
    // '_' so that the deleted entry's checksum still fits it
    itest::mt(img, "mkdir '" + dir + "/src'; cd '" + dir + "/src'; for f in one two three four; do echo $f > $f;"
                   "done; mcopy -i \"$I\" one '::_first one.tx'; mcopy -i \"$I\" two '::_second o.txt';"
                   "mcopy -i \"$I\" three '::_third one.t'; mcopy -i \"$I\" four '::_fourth on.tx';"
                   "mdel -i \"$I\" '::_first one.tx' '::_second o.txt' '::_third one.t' '::_fourth on.tx'");
    ASSERT_EQ(vxsh("mkdir -p '" + to + "'"), 0);
    const uint32_t root = 19 * 512;
    static const uint8_t units[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    const char *names[] = {"../../a/b.txt", "..", "x\\y\x01z", ".._.._a_b.txt"};
    for (int k = 0; k < 4; k++) {
        ASSERT_EQ(readbytes(img, root + 64 * k + 11, 1), "\x0F") << k;
        std::string n = names[k];
        for (int i = 0; i < 13; i++) {
            uint16_t u = i < (int)n.size() ? (uint8_t)n[i] : i == (int)n.size() ? 0 : 0xFFFF;
            vxpatch(img, root + 64 * k + units[i], std::string{(char)(u & 0xFF), (char)(u >> 8)});
        }
    }
    rptresult r = report({"--undelete-all", "--to", to, img});
    EXPECT_EQ(r.code, 0) << dump(r);
    EXPECT_EQ(filesunder(dir + "/in"),
              (std::set<std::string>{"to/.._.._a_b.txt", "to/__", "to/x_y_z", "to/.._.._a_b (2).txt"}))
        << dump(r);
    EXPECT_EQ(vxreadfile(to + "/__"), "two\n");
    EXPECT_EQ(vxreadfile(to + "/.._.._a_b (2).txt"), "four\n");
}

}  // namespace
