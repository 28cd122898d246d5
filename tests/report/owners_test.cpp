// --owners: the region, cluster and owner of sectors, against The Sleuth Kit on images
// made by mkfs.fat and mtools; the forms of the list, and ddrescue maps.
#include "fixture.h"
#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

using namespace rtest;
using itest::le;

// Files the way people write them: long names, nested directories, a directory over
// several clusters, a fragmented file, a deleted one, an empty one.
const char *const tree =
    "cd \"$W\"; seq 1 600 > s; seq 1 3000 > m; : > e;"
    "mcopy -i \"$I\" s ::A.DAT; mcopy -i \"$I\" m ::B.DAT; mcopy -i \"$I\" s ::C.DAT;"
    "mdel -i \"$I\" ::B.DAT; seq 1 9000 > f; mcopy -i \"$I\" f ::FRAG.BIN;"
    "mcopy -i \"$I\" e ::EMPTY.TXT; mcopy -i \"$I\" s '::A file with a long name.txt';"
    "mmd -i \"$I\" ::D1 ::D1/D2 ::D1/D2/D3; mcopy -i \"$I\" m '::D1/D2/D3/Deep file.txt';"
    "mmd -i \"$I\" '::Many Entries';"
    "for i in $(seq 1 30); do mcopy -i \"$I\" s \"::Many Entries/entry number $i.txt\"; done";

std::string treeimage(const std::string &dir, const char *name, uint64_t bytes, const char *mkfs)
{
    std::string img = vxmkfat(dir, name, bytes, mkfs);
    itest::mt(img, "W='" + dir + "'; " + tree);
    return img;
}

// The regions fsstat gives: "* FAT 0: 1 - 2" and the like, in sectors.
struct tskregions { long fat[2][2] = {}, root[2] = {}, clusters[2] = {}, last = 0; };
tskregions regionsof(const std::string &img)
{
    std::string o = vxshout("fsstat '" + img + "'");
    tskregions t;
    sscanf(o.c_str() + o.find("* FAT 0: "), "* FAT 0: %ld - %ld", &t.fat[0][0], &t.fat[0][1]);
    sscanf(o.c_str() + o.find("* FAT 1: "), "* FAT 1: %ld - %ld", &t.fat[1][0], &t.fat[1][1]);
    sscanf(o.c_str() + o.find("** Root Directory: "), "** Root Directory: %ld - %ld", &t.root[0], &t.root[1]);
    sscanf(o.c_str() + o.find("** Cluster Area: "), "** Cluster Area: %ld - %ld", &t.clusters[0], &t.clusters[1]);
    sscanf(o.c_str() + o.find("Total Range: "), "Total Range: 0 - %ld", &t.last);
    return t;
}

// Every sector of a 360 KB floppy (clusters of two sectors), each asked of ifind -d, and
// the inode it names of ffind; its path in short names is the owner. ifind names no
// inode for a sector past a file's end: that sector still lies in the file's last
// cluster, so a cluster's owner is the one ifind gives for any of its sectors.
TEST(Owners, EverySectorAgreesWithIfindAndFfind)
{
    std::string dir = vxtempdir(), img = treeimage(dir, "o.img", 368640, "");
    tskregions reg = regionsof(img);
    ASSERT_EQ(reg.last, 719);
    rptresult r = report({"--owners", "0-719", img});
    ASSERT_EQ(r.code, 1) << dump(r);
    ASSERT_EQ(r.header, (std::vector<std::string>{"sector", "region", "cluster", "offset", "owner", "short"}));
    ASSERT_EQ(r.rows.size(), 720u) << dump(r);

    std::string found = vxshout("cd '" + dir + "' && seq " + std::to_string(reg.clusters[0]) + " 719 | "
                                "xargs -P 8 -n 50 sh -c 'for s; do echo \"$s $(ifind -d $s o.img)\"; done' _");
    std::map<long, std::string> inodeof;
    std::istringstream in(found);
    for (std::string line; std::getline(in, line);) {
        size_t sp = line.find(' ');
        inodeof[atol(line.c_str())] = line.substr(sp + 1);
    }
    std::map<std::string, std::string> shortof = itest::shortpaths(itest::tskentries(img)), pathof, longof;
    std::set<std::string> allocated;
    for (auto &[p, s] : shortof) allocated.insert(p);
    std::map<long, std::string> clusterinode;
    for (auto &[s, inode] : inodeof)
        if (inode != "Inode not found") clusterinode[(s - reg.clusters[0]) / 2 + 2] = inode;
    unsigned owned = 0, bad = 0;
    for (long s = 0; s <= 719; s++) {
        const std::vector<std::string> &row = r.rows[(size_t)s];
        ASSERT_EQ(row.size(), 6u);
        EXPECT_EQ(row[0], std::to_string(s));
        std::string region = s == 0 ? "BOOT" : s <= reg.fat[0][1] ? "FAT 1" : s <= reg.fat[1][1] ? "FAT 2"
                             : s <= reg.root[1] ? "ROOT" : "data";
        std::string want = "free", wantshort;
        if (region == "data") {
            long c = (s - reg.clusters[0]) / 2 + 2;
            EXPECT_EQ(row[2] + " " + row[3], std::to_string(c) + " " + std::to_string((s - reg.clusters[0]) % 2));
            const std::string &inode = clusterinode[c];
            if (!inode.empty()) {
                if (!pathof.count(inode)) {
                    std::string p = vxshout("ffind '" + img + "' " + inode);
                    p = p.substr(p.find('/') + 1, p.find('\n') - p.find('/') - 1);
                    // a deleted entry's guess at its old clusters ("* /B.DAT") owns nothing
                    pathof[inode] = allocated.count(p) ? shortof[p] : "free";
                    std::string l = "\\" + p;
                    std::replace(l.begin(), l.end(), '/', '\\');
                    longof[inode] = allocated.count(p) ? l : "free";
                }
                want = longof[inode];
                wantshort = pathof[inode];
                owned += want != "free";
            }
        } else {
            want = region == "ROOT" ? "\\" : "-";
        }
        if (wantshort.empty()) wantshort = want;
        if (row[1] != region || row[4] != want || row[5] != wantshort) {
            if (++bad <= 5) ADD_FAILURE() << "sector " << s << ": " << row[1] << " " << row[4] << " " << row[5]
                                          << ", want " << region << " " << want << " " << wantshort;
        }
    }
    EXPECT_EQ(bad, 0u);
    EXPECT_GT(owned, 60u);
}

// Every sector of the data area of FAT16 drives, against the clusters istat lists.
TEST(Owners, EverySectorOfFat16AgreesWithIstat)
{
    struct { const char *mkfs; uint64_t bytes; } images[] = {{"-F 16 -s 4", 16 << 20}, {"-F 16 -S 2048 -s 1", 32 << 20}};
    for (auto &im : images) {
        SCOPED_TRACE(im.mkfs);
        std::string dir = vxtempdir(), img = treeimage(dir, "h.img", im.bytes, im.mkfs);
        itest::tsklayout lay = itest::tsklayoutof(img);
        std::vector<itest::tskentry> truth = itest::tskentries(img);
        std::map<std::string, std::string> shortof = itest::shortpaths(truth);
        std::map<uint16_t, std::string> ownerof, longof;
        for (auto &e : truth) {
            std::string l = "\\" + e.path;
            std::replace(l.begin(), l.end(), '/', '\\');
            for (uint16_t c : e.clusters) ownerof[c] = shortof[e.path], longof[c] = l;
        }
        long first = lay.clusterarea, last = first + (lay.maxclust - 1) * lay.clustsecs - 1;
        rptresult r = report({"--owners", std::to_string(first) + "-" + std::to_string(last), img});
        ASSERT_EQ(r.rows.size(), (size_t)(last - first + 1)) << r.err;
        unsigned bad = 0;
        for (long s = first; s <= last; s++) {
            const auto &row = r.rows[(size_t)(s - first)];
            uint16_t c = (uint16_t)((s - first) / lay.clustsecs + 2);
            auto it = ownerof.find(c);
            std::vector<std::string> want = {std::to_string(s), "data", std::to_string(c),
                                             std::to_string((s - first) % lay.clustsecs),
                                             it == ownerof.end() ? "free" : longof[c],
                                             it == ownerof.end() ? "free" : it->second};
            if (row != want && ++bad <= 5)
                ADD_FAILURE() << "sector " << s << ": " << row[4] << " " << row[5] << ", want " << want[4] << " " << want[5];
        }
        EXPECT_EQ(bad, 0u);
    }
}

// A marked bad cluster and a lost chain are named so; a cluster of two files names both.
TEST(Owners, BadLostAndCrossLinkedClusters)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "b.img", 1474560, "");
    itest::mt(img, "cd '" + dir + "'; seq 1 300 > s; mcopy -i \"$I\" s ::A.TXT; mcopy -i \"$I\" s ::B.TXT");
    // A.TXT 2-4, B.TXT 5-7; 10 bad, 20-21 lost, and A's last cluster leads into B
    fat12(img, 2, {{10, 0xFF7}, {20, 21}, {21, 0xFFF}, {4, 5}});
    rptresult r = report({"--owners", "35,36,41,51,52,53", img});
    std::vector<std::string> owners = column(r, 4);
    EXPECT_EQ(owners, (std::vector<std::string>{"\\A.TXT", "\\A.TXT | \\B.TXT", "bad", "lost", "lost", "free"}))
        << dump(r);
}

// The list as typed (order kept, repeats kept), from a file, and refused.
TEST(Owners, ListForms)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "l.img", 1474560, "");
    rptresult r = report({"--owners", "40,0x21,18-19,40", img});
    EXPECT_EQ(column(r, 0), (std::vector<std::string>{"40", "33", "18", "19", "40"}));
    vxwritefile(dir + "/list", "# bad blocks\n100\n  200-201 # two\n\n300,301\n");
    r = report({"--owners", "@" + dir + "/list", img});
    EXPECT_EQ(column(r, 0), (std::vector<std::string>{"100", "200", "201", "300", "301"}));
    // an empty list file (badblocks found nothing) asks for nothing: exit 0, the header
    vxwritefile(dir + "/none", "");
    r = report({"--owners", "@" + dir + "/none", img});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "sector\tregion\tcluster\toffset\towner\tshort\n");
    // sectors beyond the drive are said so on standard error and left out
    r = report({"--owners", "2878-2890", img});
    EXPECT_EQ(column(r, 0), (std::vector<std::string>{"2878", "2879"}));
    EXPECT_EQ(r.err, "vorbix: sectors 2880-2890 lie beyond the drive's 2880 sectors\n");
}

// A ddrescue map of a whole disk whose first partition is the drive: its areas that are
// not finished, from bytes to the drive's sectors, each sector once.
TEST(Owners, DdrescueMapOfThePartition)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "p.img", 20u << 20, "-F 16 --offset=2048 -h 2048");
    uint32_t count = (20u << 20) / 512 - 2048;
    std::string e(16, '\0');
    e[4] = 0x06;
    vxpatch(img, 446, e.substr(0, 8) + le(2048, 4) + le(count, 4));
    vxpatch(img, 510, "\x55\xAA");
    const uint64_t base = 2048 * 512;
    auto hex = [](uint64_t v) { char b[24]; snprintf(b, sizeof b, "0x%08llX", (unsigned long long)v); return std::string(b); };
    std::string map = "# Mapfile. Created by a rescue\n# current_pos  current_status  current_pass\n" +
                      hex(base) + "     ?               1\n#      pos        size  status\n" +
                      hex(0) + "  " + hex(base + 512 * 100) + "  +\n" +
                      // sector 100 of the drive and half of 101
                      hex(base + 512 * 100) + "  " + hex(768) + "  -\n" +
                      // the rest of 101 and all of 102: 101 only once
                      hex(base + 512 * 100 + 768) + "  " + hex(768) + "  /\n" +
                      hex(base + 512 * 103) + "  " + hex(512 * 97) + "  +\n" +
                      hex(base + 512 * 200) + "  " + hex(1) + "  *\n" +
                      hex(base + 512 * 201) + "  " + hex((uint64_t)count * 512 - 512 * 201) + "  +\n";
    vxwritefile(dir + "/rescue.map", map);
    rptresult r = report({"--drive", "c:=" + img + ",part=1", "--owners", dir + "/rescue.map"});
    EXPECT_EQ(r.code, 1) << dump(r);
    EXPECT_EQ(column(r, 0), (std::vector<std::string>{"100", "101", "102", "200"})) << dump(r);
    // beside each sector of the partition, its byte on the whole disk
    EXPECT_EQ(r.header[1], "diskbyte");
    EXPECT_EQ(column(r, 1), (std::vector<std::string>{std::to_string(base + 512 * 100), std::to_string(base + 512 * 101),
                                                      std::to_string(base + 512 * 102), std::to_string(base + 512 * 200)}));
    char real[4096];
    ASSERT_TRUE(realpath(img.c_str(), real));
    EXPECT_EQ(r.note, "# drive C: is partition 1 of " + std::string(real) + ", from byte " + std::to_string(base) + " of the disk");
    // not a map: refused with the line that is wrong
    vxwritefile(dir + "/bad.map", "0x0 ?\n0x0 0x200 x\n");
    r = report({"--owners", dir + "/bad.map", img});
    EXPECT_EQ(r.code, 64);
    EXPECT_NE(r.err.find("line 2: not a line of a ddrescue map"), std::string::npos) << r.err;
}

} // namespace

namespace {

// Names and a label holding ESC, BEL, CR, DEL and 0x9B reach no terminal as controls:
// in every report they are written \xHH.
TEST(Owners, ControlBytesInNamesAreEscapedEverywhere)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "n.img", 1474560, "-n LABEL");
    itest::mt(img, "cd '" + dir + "'; seq 1 100 > s; mcopy -i \"$I\" s ::A.TXT");
    const std::string name("\x1B[2J\x07\x0D\x7F\x9B", 8);
    vxpatch(img, 19 * 512 + 32, name);                     // A.TXT's name, the extension kept
    vxpatch(img, 19 * 512, std::string("\x1B]0;x\x07     ", 11));   // the label
    auto clean = [](const std::string &out) {
        for (unsigned char c : out)
            if ((c < 0x20 && c != '\t' && c != '\n') || c >= 0x7F) return false;
        return true;
    };
    rptresult o = report({"--owners", "33", img});
    ASSERT_EQ(o.rows.size(), 1u) << dump(o);
    EXPECT_EQ(o.rows[0][4], "\\\\x1B[2J\\x07\\x0D\\x7F\\x9B.TXT");
    std::string svg = dir + "/n.svg";
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--owners", "33", img}, {"--owners", "33", "--json", img}, {"--map-text", img},
          {"--find", "1\\n2", img}, {"--map", svg, img}}) {
        rptresult r = report(args);
        EXPECT_TRUE(clean(r.out)) << args[0] << "\n" << r.out;
    }
    std::string s = vxreadfile(svg);
    EXPECT_TRUE(clean(s));
    EXPECT_NE(s.find("\\x1B[2J\\x07\\x0D\\x7F\\x9B.TXT"), std::string::npos);
    EXPECT_NE(s.find("A: \\x1B]0;x\\x07 - FAT12"), std::string::npos);
}

} // namespace

namespace {

// A name holding a backslash: the four characters \x07 must not read like the BEL byte
// another name holds, in either form of the output.
TEST(Owners, ABackslashInANameIsNoEscape)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "b.img", 1474560, "");
    itest::mt(img, "cd '" + dir + "'; echo a > a; echo b > b; mcopy -i \"$I\" a ::A.TXT; mcopy -i \"$I\" b ::B.TXT");
    vxpatch(img, 19 * 512, std::string("\x07       ", 8));       // A.TXT: a BEL byte
    vxpatch(img, 19 * 512 + 32, "\\x07    ");                     // B.TXT: four characters
    rptresult o = report({"--owners", "33-34", img});
    ASSERT_EQ(o.rows.size(), 2u) << dump(o);
    EXPECT_EQ(o.rows[0][4], "\\\\x07.TXT");
    EXPECT_EQ(o.rows[1][4], "\\\\x5Cx07.TXT");
    rptresult j = report({"--owners", "34", "--json", img});
    EXPECT_NE(j.out.find("\"owner\":\"\\\\\\\\x5Cx07.TXT\""), std::string::npos) << j.out;
}

} // namespace
