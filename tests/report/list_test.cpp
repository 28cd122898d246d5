// --list: every entry, deleted ones too, against fls; the states of deleted files; the
// long names the decoder reads, and the runs it refuses.
#include "deleted_fixture.h"
#include <algorithm>
#include <set>

namespace {

using namespace rtest;

// "path size deleted" of every file and directory fls -r -p -l names (a directory's
// size is its clusters' there: left out).
std::set<std::string> flsentries(const std::string &img)
{
    std::set<std::string> v;
    for (const std::string &l : vxlines(vxshout("fls -r -p -l '" + img + "'"))) {
        if (l.size() < 4 || l[1] != '/' || l[0] == 'v' || l[0] == 'V') continue;
        std::vector<std::string> f = fields(l);
        if (f.size() < 7 || f[1].find("(Volume Label Entry)") != std::string::npos) continue;
        bool dir = l[0] == 'd';
        v.insert(f[1] + " " + (dir ? "-" : f[6]) + (f[0].find('*') != std::string::npos ? " deleted" : ""));
    }
    return v;
}

std::set<std::string> listentries(const rptresult &r)
{
    std::set<std::string> v;
    for (const auto &row : r.rows) {
        std::string p = row[0].substr(1);
        std::replace(p.begin(), p.end(), '\\', '/');
        v.insert(p + " " + (row[2].find('D') != std::string::npos ? "-" : row[3]) +
                 (row[6] != "allocated" ? " deleted" : ""));
    }
    return v;
}

TEST(List, AgreesWithFlsAndSaysWhatIsLeft)
{
    for (const deletedimage &d : deletedimages) {
        SCOPED_TRACE(d.what);
        std::string dir = vxtempdir(), img = deletedimg(dir, d);
        rptresult r = report({"--list", img});
        ASSERT_EQ(r.code, 1) << dump(r);
        ASSERT_EQ(r.header, (std::vector<std::string>{"path", "short", "attr", "size", "cluster", "written", "state"}));
        EXPECT_EQ(listentries(r), flsentries(img)) << dump(r);
        std::map<std::string, std::vector<std::string>> byname;
        for (const auto &row : r.rows) byname[row[0]] = row;
        struct { const char *path, *shortpath, *state, *written; } want[] = {
            {"\\Docs\\Kept file.txt", "\\DOCS\\KEPTFI~1.TXT", "allocated", "2020-02-02 10:00:00"},
            {"\\Docs\\Partly gone.bin", "\\DOCS\\PARTLY~1.BIN", "partly", "2022-06-01 12:00:00"},
            {"\\Contiguous one.bin", "\\CONTIG~1.BIN", "recoverable", "2022-03-03 03:03:04"},
            {"\\Fragmented file.bin", "\\FRAGME~1.BIN", "recoverable", "2024-01-01 12:00:00"},
            {"\\Old Folder", "\\OLDFOL~1", "recoverable", nullptr},
            {"\\Old Folder\\inner one.txt", "\\OLDFOL~1\\INNERO~1.TXT", "recoverable", "2021-05-05 05:05:06"},
            // outside code page 437: the short name's first character was '_'
            {"\\Old Folder\\Ωmega 日本.txt", nullptr, "recoverable", "2021-05-06 07:08:10"},
            {"\\_OLE.DAT", "\\_OLE.DAT", "recoverable", "2020-01-01 01:01:02"},
            {"\\New since.bin", "\\NEWSIN~1.BIN", "allocated", nullptr},
        };
        for (auto &w : want) {
            SCOPED_TRACE(w.path);
            ASSERT_TRUE(byname.count(w.path)) << dump(r);
            const auto &row = byname[w.path];
            if (w.shortpath) {
                EXPECT_EQ(row[1], w.shortpath);
            }
            EXPECT_EQ(row[6], w.state);
            if (w.written) {
                EXPECT_EQ(row[5], w.written);
            }
        }
        EXPECT_EQ(byname["\\Old Folder\\Ωmega 日本.txt"][1].substr(0, 11), "\\OLDFOL~1\\_");
        // a subtree, in JSON; a path that is no directory is refused
        rptresult sub = report({"--list=/old folder", "--json", img});
        ASSERT_EQ(sub.rows.size(), 2u) << dump(sub);
        EXPECT_EQ(sub.rows[0][0].substr(0, 38), "{\"path\":\"\\\\Old Folder\\\\inner one.txt\",");
        for (const char *bad : {"\\NO\\SUCH", "\\Docs\\Kept file.txt"}) {
            rptresult no = report({std::string("--list=") + bad, img});
            EXPECT_EQ(no.code, 64) << dump(no);
            EXPECT_EQ(no.err, std::string("vorbix: ") + bad + ": no such directory on the drive\n");
        }
    }
}

// A long name is taken only when its pieces count down to 1 and carry the short name's
// checksum; else the short name stands and --check says why, at the run's first piece.
TEST(List, BrokenLongNamesAreIgnoredAndReported)
{
    std::string dir = vxtempdir(), base = vxmkfat(dir, "l.img", 1474560, "");
    // two pieces (13 + 4 characters) and the short entry, at root entries 0, 1, 2
    itest::mt(base, "cd '" + dir + "'; echo x > x; mcopy -i \"$I\" x '::A rather long name.txt'");
    const uint32_t root = 19 * 512;
    ASSERT_EQ(readbytes(base, root, 1), "\x42");
    struct {
        const char *what;
        uint32_t at;
        std::string bytes;
        const char *why;
    } cases[] = {
        {"checksum", root + 13, "\x00", "the long name's checksum does not match the short name: ignored"},
        {"sequence", root, "\x43", "the long name's pieces are out of sequence: ignored"},
        {"orphan", root + 64, "\xE5", "a long name with no short entry after it: ignored"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string img = dir + "/" + c.what + ".img";
        ASSERT_EQ(vxsh("cp '" + base + "' '" + img + "'"), 0);
        std::string was = readbytes(img, c.at, 1);
        vxpatch(img, c.at, c.bytes == "\x00" ? std::string(1, (char)(was[0] ^ 0x5A)) : c.bytes);
        // (the short entry deleted leaves its cluster lost: a second record)
        rptresult chk = report({"--check", img});
        ASSERT_GE(chk.rows.size(), 1u) << dump(chk);
        EXPECT_EQ(chk.rows[0][0] + " " + chk.rows[0][1] + " " + chk.rows[0][2] + " " + chk.rows[0][4], "entry 19 0 long name");
        EXPECT_EQ(chk.rows[0][7], c.why);
        rptresult l = report({"--list", img});
        ASSERT_EQ(l.rows.size(), 1u) << dump(l);
        // the short name stands (a deleted one's first character is not known)
        EXPECT_EQ(l.rows[0][0], std::string(c.what) == std::string("orphan") ? "\\_RATHE~1.TXT" : "\\ARATHE~1.TXT");
    }
}

}  // namespace

namespace {

using namespace rtest;

// A free cluster that a deleted file's data most likely holds is named for it, as
// ifind -d and ffind name it (of two, the one whose entry lies first); --find says the
// same of a text in it, and the map draws such clusters apart.
TEST(List, DeletedOwnersAgreeWithIfindAndFfind)
{
    for (const deletedimage &d : deletedimages) {
        SCOPED_TRACE(d.what);
        std::string dir = vxtempdir(), img = deletedimg(dir, d);
        tskfs fs = vxfsstat(img);
        rptresult r = report({"--owners", std::to_string(fs.datasec) + "-" + std::to_string(fs.datasec + 400), img});
        unsigned named = 0;
        for (const auto &row : r.rows) {
            if (row[1] != "data" || row[4].rfind("deleted ", 0) != 0) continue;
            named++;
            // ifind names no file for a sector past a file's end that its last cluster
            // still holds: the cluster's first sector is asked
            long first = atol(row[0].c_str()) - atol(row[3].c_str());
            std::string inode = vxshout("ifind -d " + std::to_string(first) + " '" + img + "'");
            std::string path = vxshout("ffind '" + img + "' " + inode.substr(0, inode.find('\n')));
            ASSERT_EQ(path.substr(0, 2), "* ") << row[0] << ": " << path;
            std::string want = "deleted \\" + path.substr(3, path.find('\n') - 3);
            std::replace(want.begin(), want.end(), '/', '\\');
            EXPECT_EQ(row[4], want) << "sector " << row[0];
            EXPECT_EQ(row[5].rfind("deleted \\", 0), 0u) << row[5];
        }
        EXPECT_GE(named, 10u) << dump(r);
        rptresult f = report({"--find", "\\n200\\n201\\n", img});
        bool found = false;
        for (const auto &row : f.rows)
            found |= row[5] == "deleted \\Contiguous one.bin" && row[6] == "deleted \\CONTIG~1.BIN";
        EXPECT_TRUE(found) << dump(f);
        // the map draws them apart from the free ones
        rptresult m = report({"--map-text", img});
        EXPECT_NE(m.out.find(" deleted ("), std::string::npos) << m.out;
        EXPECT_NE(m.out.find("  _ deleted "), std::string::npos) << m.out;
    }
}

}  // namespace
