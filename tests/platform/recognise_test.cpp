// What VORBIX is given, recognised before it is mounted: images made by the real tools
// are named and refused, or opened; whole disks become a drive per FAT partition in the
// order DOS gives letters, each agreeing with fsstat at its offset; a terminal type that
// cannot show the screen is named.
#include "support/images.h"
#include "support/session.h"
#include "support/tsk.h"
#include "support/wait.h"
#include "platform/media/identify.h"

#include <gtest/gtest.h>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void tool(const std::string &cmd) {
    ASSERT_EQ(vxsh("(" + cmd + ") >/dev/null 2>&1"), 0) << cmd;
}

std::string q(const std::string &s) { return shquote(s); }

// A file of the given size in dir, made by cmd with $F its path.
std::string made(const std::string &dir, const std::string &name, const std::string &cmd) {
    std::string f = dir + "/" + name;
    tool("F=" + q(f) + "; " + cmd);
    return f;
}

std::string floppy(const std::string &dir) {
    return made(dir, "floppy.img", "rm -f \"$F\"; mkfs.fat -C \"$F\" 1440");
}

// ---- one image, one line --------------------------------------------------------------
struct given {
    const char *name;
    std::string (*make)(const std::string &dir);
    const char *line;              // after "vorbix: PATH: "; null: it opens
};

std::string qemu(const std::string &dir, const char *fmt, const char *name) {
    std::string src = floppy(dir);
    return made(dir, name, std::string("qemu-img convert -O ") + fmt + " " + q(src) + " \"$F\"");
}

const char WORK[] = "; VORBIX works on FAT12 and FAT16 drives";
const char CONVERT[] = "; convert it with qemu-img convert -O raw";

const given inputs[] = {
    {"exfat", [](const std::string &d) { return made(d, "ex.img", "truncate -s 8M \"$F\"; mkfs.exfat \"$F\""); },
     "an exFAT file system"},
    {"ntfs", [](const std::string &d) { return made(d, "nt.img", "truncate -s 8M \"$F\"; mkntfs -Q -F -q \"$F\""); },
     "an NTFS file system"},
    {"ext4", [](const std::string &d) { return made(d, "e4.img", "truncate -s 4M \"$F\"; mkfs.ext4 -q -F \"$F\""); },
     "an ext4 file system"},
    // The virtual PC serves FAT32 as DOS 7.1 does, and the program reads it.
    {"fat32", [](const std::string &d) { return made(d, "f32.img", "truncate -s 40M \"$F\"; mkfs.fat -F 32 \"$F\""); },
     nullptr},
    // Containers qemu reads are opened through it.
    {"qcow2", [](const std::string &d) { return qemu(d, "qcow2", "disk.qcow2"); }, nullptr},
    {"vhd", [](const std::string &d) { return qemu(d, "vpc", "disk.vhd"); }, nullptr},
    {"vhdfixed", [](const std::string &d) { return qemu(d, "vpc -o subformat=fixed", "fixed.vhd"); }, nullptr},
    {"vmdk", [](const std::string &d) { return qemu(d, "vmdk", "disk.vmdk"); }, nullptr},
    {"vdi", [](const std::string &d) { return qemu(d, "vdi", "disk.vdi"); }, nullptr},
    {"directory", [](const std::string &d) { return made(d, "adir", "mkdir \"$F\""); }, "a directory"},
    // Nothing recognised, or a FAT disk too damaged to be: opened as today, to be repaired.
    {"random", [](const std::string &d) {
         std::string f = d + "/random.img";
         vxwritefile(f, vxpattern(1 << 20, 26));
         return f;
     }, nullptr},
    {"zeroed", [](const std::string &d) { return made(d, "zero.img", "truncate -s 1M \"$F\""); }, nullptr},
    {"fat16", [](const std::string &d) { return vxmkfat(d, "f16.img", 16 << 20, "-F 16"); }, nullptr},
    {"zeroedboot", [](const std::string &d) {
         std::string f = vxmkfat(d, "zb.img", 16 << 20, "-F 16");
         vxpatch(f, 0, std::string(512, '\0'));
         return f;
     }, nullptr},
    {"randomfields", [](const std::string &d) {
         std::string f = vxmkfat(d, "rf.img", 16 << 20, "-F 16");
         vxpatch(f, 11, vxpattern(51, 7));
         return f;
     }, nullptr},
    // A FAT16 that lost its 16-bit FAT size: with this serial where FAT32 keeps its FAT
    // size, libblkid calls it FAT32; it has root entries, so it is the FAT16 it was.
    {"fatsizelost", [](const std::string &d) {
         std::string f = vxmkfat(d, "fl.img", 16 << 20, "-F 16 -i 66666666");
         vxpatch(f, 22, std::string(2, '\0'));
         return f;
     }, nullptr},
    {"floppywiped", [](const std::string &d) {
         std::string f = vxmkfat(d, "fw.img", 1474560, "");
         vxpatch(f, 11, std::string(51, '\0'));
         return f;
     }, nullptr},
};

class Given : public ::testing::TestWithParam<given> {};

TEST_P(Given, IsNamedOrOpens) {
    const given &g = GetParam();
    std::string dir = vxtempdir(), path = g.make(dir);
    if (HasFatalFailure()) return;
    vxresult r = vxrun({"--no-folder", path}, "<Enter>");
    if (!g.line) {
        EXPECT_EQ(r.code, 4) << r.err;
        EXPECT_EQ(r.err, "vorbix: input ended\n");
        EXPECT_TRUE(loghas(r.log, "Serial No:"));
        return;
    }
    std::string why = g.line;
    why += std::string(g.name) == "directory" ? "; use --folder X:=" + path
           : std::strstr(g.line, "disk image") ? CONVERT : WORK;
    EXPECT_EQ(r.code, 64);
    EXPECT_EQ(r.err, "vorbix: " + path + ": " + why + "\n");
}

INSTANTIATE_TEST_SUITE_P(Tools, Given, ::testing::ValuesIn(inputs),
                         [](const ::testing::TestParamInfo<given> &i) { return std::string(i.param.name); });

// A FAT32 image forced onto the command line (the table above names it otherwise) mounts on
// a DOS 7.1 machine, and the program logs it through that DOS's FAT32 calls.
TEST(Recognise, Fat32ForcedMountsOnDos71) {
    std::string dir = vxtempdir(), f = made(dir, "f32.img", "truncate -s 40M \"$F\"; mkfs.fat -F 32 \"$F\"");
    vxresult r = vxrun({"--no-folder", "--drive", "C:=" + f + ",force"}, "<Enter>");
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_TRUE(loghas(r.log, "DOS Version: 7.10"));
    EXPECT_FALSE(loghas(r.log, "Unknown Media Type"));
}

TEST(Recognise, ForceOpensAnotherFileSystemAsItsSectors) {
    std::string dir = vxtempdir(), nt = made(dir, "nt.img", "truncate -s 8M \"$F\"; mkntfs -Q -F -q \"$F\"");
    vxresult r = vxrun({"--no-folder", "--drive", "C:=" + nt + ",force"}, "<Enter>");
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_TRUE(loghas(r.log, "Media: NTFS"));
    // a directory given to --drive is named with its letter
    r = vxrun({"--no-folder", "--drive", "D:=" + dir}, "");
    EXPECT_EQ(r.code, 64);
    EXPECT_EQ(r.err, "vorbix: --drive D:=" + dir + ": a directory; use --folder D:=" + dir + "\n");
}

// ---- whole disks ----------------------------------------------------------------------
// A partition of a disk: where it starts, and the drive letter DOS gives it.
struct part { int num; long start, count; char letter; };

// Two primary FAT partitions (one FAT12), an extended one holding two logical FAT16
// drives and an ext4 file system.
const part mbrparts[] = {{1, 2048, 20480, 'C'}, {2, 22528, 16384, 'F'}, {5, 45056, 20480, 'D'},
                         {6, 67584, 20480, 'E'}, {7, 90112, 40960, 0}};
const long EBR2 = 65536;           // the second link of the chain

std::string mbrdisk(const std::string &dir) {
    std::string d = dir + "/disk.img";
    tool("truncate -s 80M " + q(d) + " && printf '%s\\n' 'label: dos' 'start=2048, size=20480, type=6'"
         " 'start=22528, size=16384, type=1' 'start=43008, type=5' 'start=45056, size=20480, type=6'"
         " 'start=67584, size=20480, type=6' 'start=90112, size=40960, type=83' | sfdisk -q " + q(d));
    for (const part &p : mbrparts) {
        if (!p.letter) continue;
        tool("mkfs.fat " + std::string(p.num == 2 ? "-F 12" : "-F 16") + " -n P" + std::to_string(p.num) +
             " --offset=" + std::to_string(p.start) + " -h " + std::to_string(p.start) + " " + q(d) + " " +
             std::to_string(p.count / 2));
    }
    tool("cd " + q(dir) + " && truncate -s 20M e4 && mkfs.ext4 -q -F e4 && dd if=e4 of=" + q(d) +
         " bs=512 seek=90112 conv=notrunc && rm e4");
    return d;
}

// The statistics of the start drive against fsstat of the file system at its offset.
void agrees(const std::string &disk, const std::vector<std::string> &args, long start) {
    vxresult r = vxrun(args, "<Enter>");
    ASSERT_EQ(r.code, 4) << r.err;
    // The number after the first label in text (blanks between them), or -1.
    auto number = [](const std::string &text, const std::string &label) {
        size_t at = text.find(label);
        if (at == std::string::npos) return -1L;
        at = text.find_first_not_of(' ', at + label.size());
        if (at == std::string::npos || !isdigit((unsigned char)text[at])) return -1L;
        return std::stol(text.substr(at));
    };
    auto stat = [&](const char *label) { return number(r.log, label); };
    tskfs t = vxfsstat(disk, start);
    SCOPED_TRACE(t.text);
    EXPECT_EQ(number(t.text, "Sectors before file system:"), start);
    // The drive model keeps the low word of the hidden sectors only (as DOS 3 did).
    EXPECT_EQ(stat("Hidden Sectors:"), start & 0xFFFF);
    EXPECT_EQ(stat("Reserved Sectors:"), t.fatsec);
    EXPECT_EQ(stat("Sectors/FAT:"), t.fatend - t.fatsec + 1);
    EXPECT_EQ(stat("Root Sector:"), t.rootsec);
    EXPECT_EQ(stat("Data Sector:"), t.dirend);     // the root directory's last sector
    EXPECT_EQ(stat("Sectors: 0-"), t.lastsec);
}

class WholeDisk : public ::testing::Test {
protected:
    static std::string dir, disk;
    static void SetUpTestSuite() {
        dir = vxtempdir();
        disk = mbrdisk(dir);
    }
};
std::string WholeDisk::dir, WholeDisk::disk;

TEST_F(WholeDisk, GetsALetterForEachFatPartitionInDosOrder) {
    ASSERT_FALSE(HasFatalFailure());
    vxresult r = vxrun({"--no-folder", disk}, "");
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "C: " + disk + " partition 1, FAT16, 10 MB\n"
                     "D: " + disk + " partition 5, FAT16, 10 MB\n"
                     "E: " + disk + " partition 6, FAT16, 10 MB\n"
                     "F: " + disk + " partition 2, FAT12, 8 MB\n"
                     "   " + disk + " partition 7, ext4, 20 MB: skipped\n"
                     "vorbix: input ended\n");
    // from the letter --drive gives, the others after it
    r = vxrun({"--no-folder", "--drive", "H:=" + disk}, "");
    EXPECT_EQ(r.err.substr(0, 3 + disk.size()), "H: " + disk);
    EXPECT_TRUE(loghas(r.log, "K:  image"));
}

TEST_F(WholeDisk, EachDriveAgreesWithFsstatAtItsOffset) {
    for (const part &p : mbrparts) {
        if (!p.letter) continue;
        SCOPED_TRACE(p.num);
        agrees(disk, {"--no-folder", disk, std::string(1, p.letter) + ":"}, p.start);
        agrees(disk, {"--no-folder", "--drive", "C:=" + disk + ",part=" + std::to_string(p.num)}, p.start);
    }
}

TEST_F(WholeDisk, PartitionsNamedByNumber) {
    struct row { const char *opts; int code; const char *err; };
    const row rows[] = {
        {",part=7", 64, ": partition 7: an ext4 file system; VORBIX works on FAT12 and FAT16 drives"},
        {",part=8", 64, ": the disk has no partition 8"},
        {",part=3", 64, ": partition 3 is an extended partition"},
        {",part=7,force", 4, nullptr},
    };
    for (const row &w : rows) {
        vxresult r = vxrun({"--no-folder", "--drive", "C:=" + disk + w.opts}, "");
        EXPECT_EQ(r.code, w.code) << w.opts << r.err;
        if (w.err) {
            EXPECT_EQ(r.err, "vorbix: --drive C:=" + disk + w.opts + w.err + "\n");
        }
    }
}

// A find hit on a logical drive: its byte on the whole disk is where grep finds it.
TEST_F(WholeDisk, ReportsGiveTheByteOnTheDisk) {
    std::string copy = dir + "/find.img";
    tool("cp " + q(disk) + " " + q(copy) + " && cd " + q(dir) + " && printf 'a needle in partition six' > n.txt &&"
         " MTOOLS_SKIP_CHECK=1 mcopy -i " + q(copy + "@@" + std::to_string(67584 * 512)) + " n.txt ::NEEDLE.TXT");
    std::string at = vxshout("grep -b -o -a -F 'needle in partition' " + q(copy) + " | cut -d: -f1");
    ASSERT_FALSE(at.empty());
    at.pop_back();
    vxsession s;
    s.args = {"--no-folder", "--find", "needle in partition", copy, "E:"};
    s.stdoutfile = dir + "/find.out";
    vxresult r = vxrun(s);
    EXPECT_EQ(r.code, 1) << r.err;
    std::vector<std::string> lines = vxlines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    char real[4096];
    ASSERT_TRUE(realpath(copy.c_str(), real));
    EXPECT_EQ(lines[0], "# drive E: is partition 6 of " + std::string(real) + ", from byte " + std::to_string(67584 * 512) +
                            " of the disk");
    EXPECT_EQ(lines[1], "sector\toffset\tbyte\tdiskbyte\tregion\tcluster\towner\tshort");
    std::vector<std::string> f;
    for (size_t a = 0, b; a <= lines[2].size(); a = b + 1) {
        b = lines[2].find('\t', a);
        if (b == std::string::npos) b = lines[2].size();
        f.push_back(lines[2].substr(a, b - a));
    }
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(f[3], at);
    EXPECT_EQ(std::stoull(f[2]) + 67584ull * 512, std::stoull(at));
    EXPECT_EQ(f[6], "\\NEEDLE.TXT");
}

TEST_F(WholeDisk, AChainThatLoopsIsAnError) {
    std::string loop = dir + "/loop.img";
    tool("cp " + q(disk) + " " + q(loop));
    // the second link names itself as the next one
    std::string e(16, '\0');
    e[4] = 0x05;
    long rel = EBR2 - 43008;
    for (int i = 0; i < 4; i++) e[8 + i] = (char)(rel >> (8 * i));
    e[12] = 1;
    vxpatch(loop, EBR2 * 512 + 462, e);
    std::string why = ": the chain of logical partitions loops back to sector " + std::to_string(EBR2) + "\n";
    vxresult r = vxrun({"--no-folder", loop}, "");
    EXPECT_EQ(r.code, 64);
    EXPECT_EQ(r.err, "vorbix: " + loop + why);
    r = vxrun({"--no-folder", "--drive", "C:=" + loop + ",part=6"}, "");
    EXPECT_EQ(r.code, 64);
    EXPECT_EQ(r.err, "vorbix: --drive C:=" + loop + ",part=6" + why);
    // the primary partitions are still there by number
    r = vxrun({"--no-folder", "--drive", "C:=" + loop + ",part=1"}, "");
    EXPECT_EQ(r.code, 4) << r.err;
}

TEST(GptDisk, HasItsFatPartitionMountedByIndex) {
    std::string dir = vxtempdir(), disk = dir + "/gpt.img";
    tool("truncate -s 40M " + q(disk) + " && printf '%s\\n' 'label: gpt'"
         " 'start=2048, size=40960, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7'"
         " 'size=16384, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4' | sfdisk -q " + q(disk) +
         " && mkfs.fat -F 16 --offset=2048 -h 2048 " + q(disk) + " 20480");
    vxresult r = vxrun({"--no-folder", disk}, "");
    EXPECT_EQ(r.err, "C: " + disk + " partition 1, FAT16, 20 MB\n"
                     "   " + disk + " partition 2, not recognised, 8 MB: skipped\n"
                     "vorbix: input ended\n");
    agrees(disk, {"--no-folder", disk}, 2048);
    agrees(disk, {"--no-folder", "--drive", "C:=" + disk + ",part=1"}, 2048);
}

// ---- the terminal ---------------------------------------------------------------------
// A real terminal whose TERM cannot show the screen: named, exit 64; headless needs none.
TEST(TermType, ThatCannotShowTheScreenIsNamed) {
    if (vxsh("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    std::string dir = vxtempdir(), img = vxmkfat(dir, "t.img", 1474560, "");
    std::string sock = "vxtermtype-" + std::to_string(getpid());
    vxwritefile(dir + "/tmux.conf", "set -g status off\n");
    ASSERT_EQ(vxsh("tmux -L " + sock + " -f " + q(dir + "/tmux.conf") + " new-session -d -x 80 -y 25 -s t sh"), 0);
    const char *line = "the terminal type '%s' cannot show VORBIX's screen; set TERM (for example "
                       "TERM=xterm-256color), or use --headless with --keys";
    struct row { const char *tag, *env, *shown; };
    const row rows[] = {{"unset", "env -u TERM", ""}, {"dumb", "env TERM=dumb", "dumb"},
                        {"unknown", "env TERM=vx-no-such-terminal", "vx-no-such-terminal"}};
    for (const row &w : rows) {
        std::string rc = dir + "/" + w.tag + ".rc", err = dir + "/" + w.tag + ".err";
        std::string cmd = std::string(w.env) + " ASAN_OPTIONS=detect_leaks=0 " + q(VX_BINARY) + " --no-folder --keys q " +
                          q(img) + " 2>" + q(err) + "; echo $? > " + q(rc + ".tmp") + "; mv " + q(rc + ".tmp") + " " + q(rc);
        vxsh("tmux -L " + sock + " send-keys -t t " + q(cmd) + " Enter");
        EXPECT_TRUE(waitfor([&] { return access(rc.c_str(), F_OK) == 0; }, 20000)) << w.tag;
        char want[300];
        snprintf(want, sizeof want, line, w.shown);
        EXPECT_EQ(vxreadfile(rc), "64\n") << w.tag;
        EXPECT_EQ(vxreadfile(err), "vorbix: " + std::string(want) + "\n") << w.tag;
    }
    vxsh("tmux -L " + sock + " kill-server 2>/dev/null");
    vxsession s;
    s.args = {"--no-folder", img};
    s.env = {{"TERM", "dumb"}};
    vxresult r = vxrun(s);
    EXPECT_EQ(r.code, 4) << r.err;
}

// A second look at an image soon after the first is the first one's answer only while the
// file is unchanged: a write in place, and another file put in its place, are seen.
TEST(Recognise, ALookAgainSeesTheFileChanged) {
    std::string dir = vxshorttempdir();
    std::string img = floppy(dir);
    auto kind = [&] {
        usleep(50000);             // the last write long enough ago for the look to be kept
        diskid id;
        int fd = open(img.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(identify(fd, 0, 1474560, 1, &id), 0);
        close(fd);
        return id.kind;
    };
    EXPECT_EQ(kind(), ID_FAT);
    tool("dd if=/dev/zero of=" + q(img) + " bs=512 count=1 conv=notrunc");
    EXPECT_EQ(kind(), ID_NOTHING);
    tool("mkfs.fat -C " + q(dir + "/other.img") + " 1440 && mv " + q(dir + "/other.img") + " " + q(img));
    EXPECT_EQ(kind(), ID_FAT);
}

}  // namespace
