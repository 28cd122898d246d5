// Disk images inside qcow2, VHD, VMDK, VDI and VHDX containers, opened through qemu-nbd: the
// reports and the screen equal those of the raw image, a session's writes leave the
// container valid and holding what the same session leaves on the raw image, the
// journal's undo puts them back, and the server never outlives the program.
#include "support/images.h"
#include "support/session.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string q(const std::string &s) { return "'" + s + "'"; }

struct format {
    const char *name, *qemu, *opts;
    bool checks;                   // qemu-img check knows the format
    const char *kind;              // what the statistics and the check call it
};
// (VHD rounds a disk's size up to a whole geometry unless told to keep it, and a floppy
// rounded up is no longer a floppy.)
const format formats[] = {
    {"qcow2", "qcow2", "", true, "qcow2"},
    {"VHD dynamic", "vpc", "-o force_size=on", false, "VHD"},
    {"VHD fixed", "vpc", "-o subformat=fixed,force_size=on", false, "VHD"},
    {"VMDK", "vmdk", "", true, "VMDK"},
    {"VDI", "vdi", "", true, "VDI"},
    {"VHDX", "vhdx", "", true, "VHDX"},
};

struct disk {
    const char *name;
    uint64_t bytes;
    const char *mkfs;
    unsigned scratch;              // a free sector the sessions write over
    char letter;
};
const disk disks[] = {
    {"FAT16", 20 << 20, "-F 16 -n HARDDISK", 40000, 'C'},
    {"FAT12 floppy", 1474560, "-n FLOPPY", 2800, 'A'},
};

// The raw image as disk.img in a directory of its own, with a long-named file in it.
std::string rawdisk(const disk &d) {
    std::string dir = vxshorttempdir();
    std::string img = vxmkfat(dir, "disk.img", d.bytes, d.mkfs);
    vxwritefile(dir + "/note.txt", "a needle in the container\n");
    EXPECT_EQ(vxsh("MTOOLS_SKIP_CHECK=1 mcopy -i " + q(img) + " " + q(dir + "/note.txt") +
                   " '::A long file name.txt'"), 0);
    return dir;
}

// The raw image converted into a container, also named disk.img, in a new directory:
// the container is told by its bytes, never by its name.
std::string contained(const std::string &rawdir, const format &f) {
    std::string dir = vxshorttempdir();
    EXPECT_EQ(vxsh("qemu-img convert -f raw -O " + std::string(f.qemu) + " " + f.opts + " " +
                   q(rawdir + "/disk.img") + " " + q(dir + "/disk.img")), 0);
    return dir;
}

std::string report(const std::string &dir, const std::string &args) {
    return vxshout("cd " + q(dir) + " && " + VX_BINARY + " --no-folder disk.img " + args + " 2>&1; echo rc=$?");
}

// The container back to raw bytes, for cmp (its format named: qemu takes a fixed VHD,
// probed, for a raw disk with a footer).
std::string toraw(const std::string &dir, const format &f) {
    EXPECT_EQ(vxsh("qemu-img convert -f " + std::string(f.qemu) + " -O raw " + q(dir + "/disk.img") + " " +
                   q(dir + "/raw")), 0);
    return dir + "/raw";
}

// qemu-img check finds nothing wrong (where it can check the format at all).
void checked(const std::string &dir, const format &f) {
    int rc = vxsh("qemu-img check -q -f " + std::string(f.qemu) + " " + q(dir + "/disk.img") + " 2>/dev/null");
    EXPECT_EQ(rc, f.checks ? 0 : 63);
}

bool same(const std::string &a, const std::string &b) { return vxsh("cmp -s " + q(a) + " " + q(b)) == 0; }

// The image's bytes with the times and dates of the file the session puts blanked: two
// sessions seldom put it in the same two seconds.
std::string undated(const std::string &path) {
    std::string b = vxreadfile(path);
    size_t at = b.find("PUT01   TXT");
    EXPECT_NE(at, std::string::npos) << path;
    if (at == std::string::npos) return b;
    for (size_t i : {13, 14, 15, 16, 17, 18, 19, 22, 23, 24, 25}) b[at + i] = 0;
    return b;
}

// The text without the lines the container adds (what, each time the statistics show),
// or "" when there are none.
std::string without(std::string text, const std::string &what) {
    size_t at = text.find(what);
    if (at == std::string::npos) return "";
    for (; at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
    return text;
}

TEST(Container, ReportsAndScreenEqualTheRawImage) {
    for (const disk &d : disks) {
        std::string raw = rawdisk(d);
        const char *reports[] = {"--check", "--find needle", "--owners 0-40,100-120", "--map-text"};
        std::vector<std::string> want;
        for (const char *r : reports) want.push_back(report(raw, r));
        vxsession s;
        s.args = {"--no-folder", "disk.img"};
        s.keys = "<C-h><A-x>";
        s.ini = "signon off\n";
        s.dir = raw;
        std::string screen = vxrun(s).log;
        ASSERT_EQ(screen.find("Container:"), std::string::npos);
        for (const format &f : formats) {
            SCOPED_TRACE(std::string(d.name) + " in " + f.name);
            std::string dir = contained(raw, f);
            // The check's header and the statistics name the container; the rest is the same.
            std::string header = std::string("# drive ") + d.letter + ": is the disk inside a " + f.kind + " container\n";
            EXPECT_EQ(report(dir, reports[0]), header + want[0]);
            for (size_t i = 1; i < std::size(reports); i++) EXPECT_EQ(report(dir, reports[i]), want[i]) << reports[i];
            s.dir = dir;
            EXPECT_EQ(without(vxrun(s).log, std::string("\n Container: ") + f.kind), screen);
        }
    }
}

// A stored sector written over a free one, and a file put onto the drive.
vxresult writingsession(const std::string &dir, const disk &d, const std::vector<std::string> &more = {}) {
    vxsession s;
    s.args = more;
    s.args.insert(s.args.end(), {"--no-folder", "disk.img"});
    s.keys = "<A-w><C-s>0<Enter>>y<C-s>" + std::to_string(d.scratch) + "<Enter><lt>ywy" +
             "a<C-p>PUT01.TXT<Enter>yy<A-x>";
    s.ini = "signon off\nwrite on\n";
    s.dir = dir;
    return vxrun(s);
}

TEST(Container, SessionWritesAsOnTheRawImageAndUndoes) {
    for (const disk &d : disks) {
        std::string raw = rawdisk(d);
        std::string before = raw + "/before";
        ASSERT_EQ(vxsh("cp " + q(raw + "/disk.img") + " " + q(before)), 0);
        std::vector<std::string> dirs;
        for (const format &f : formats) dirs.push_back(contained(raw, f));
        vxresult want = writingsession(raw, d);
        ASSERT_EQ(want.code, 0) << want.err;
        ASSERT_FALSE(same(raw + "/disk.img", before)) << "the session wrote nothing";
        for (size_t i = 0; i < std::size(formats); i++) {
            SCOPED_TRACE(std::string(d.name) + " in " + formats[i].name);
            const std::string &dir = dirs[i];
            vxresult r = writingsession(dir, d, {"--journal", dir + "/j.vxj"});
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.err, want.err);
            checked(dir, formats[i]);
            EXPECT_TRUE(undated(toraw(dir, formats[i])) == undated(raw + "/disk.img"));
            std::string undo = vxshout("cd " + q(dir) + " && " + VX_BINARY + " --undo j.vxj 2>&1; echo rc=$?");
            EXPECT_NE(undo.find("put back on 1 image\n"), std::string::npos) << undo;
            checked(dir, formats[i]);
            EXPECT_TRUE(same(toraw(dir, formats[i]), before));
        }
    }
}

TEST(Container, ReadOnlyRefusesWritesAndLeavesTheFile) {
    std::string raw = rawdisk(disks[1]);
    std::string dir = contained(raw, formats[0]);
    std::string stored = vxreadfile(dir + "/disk.img");
    vxsession s;
    s.args = {"--no-folder", "--drive", "A:=disk.img,ro"};
    s.keys = "<A-w><C-s>0<Enter>>y<C-s>2800<Enter><lt>ywy<A-x>";
    s.ini = "signon off\nwrite on\n";
    s.dir = dir;
    vxresult r = vxrun(s);
    EXPECT_TRUE(loghas(r.log, "Write Protected Disk"));
    EXPECT_EQ(vxreadfile(dir + "/disk.img"), stored);
}

TEST(Container, MissingServerNamesThePackage) {
    std::string raw = rawdisk(disks[1]);
    std::string dir = contained(raw, formats[0]);
    std::string out = vxshout("cd " + q(dir) + " && PATH=/nonexistent " + VX_BINARY +
                              " --no-folder disk.img --check 2>&1; echo rc=$?");
    EXPECT_NE(out.find("qemu-nbd"), std::string::npos) << out;
    EXPECT_NE(out.find("qemu-utils"), std::string::npos) << out;
}

// Nothing of the server left: no process serving the image, no socket, no directory.
::testing::AssertionResult servergone(const std::string &tmp, const std::string &img) {
    std::string left;
    for (int i = 0; i < 200; i++) {
        left = vxshout("pgrep -f -- " + q("[q]emu-nbd.*" + img) + "; ls -A " + q(tmp));
        if (left.empty()) return ::testing::AssertionSuccess();
        usleep(50000);
    }
    return ::testing::AssertionFailure() << "left behind:\n" << left;
}

TEST(Container, ServerGoneOnEveryWayOut) {
    std::string raw = rawdisk(disks[1]);
    struct row {
        const char *how;
        const char *shell;         // the command shell's script: its parent is VORBIX
        int code;
    } rows[] = {
        {"normal exit", nullptr, 0},
        {"Ctrl-C", "kill -INT $PPID", -1},        // (the program may hold it till the shell ends)
        {"SIGTERM", "kill -TERM $PPID", 128 + 15},
        {"SIGKILL", "kill -KILL $PPID", 128 + 9},
    };
    for (const row &w : rows) {
        SCOPED_TRACE(w.how);
        std::string dir = contained(raw, formats[0]);
        std::string tmp = dir + "/tmp";
        ASSERT_EQ(vxsh("mkdir " + q(tmp)), 0);
        vxsession s;
        s.args = {"--no-folder", "disk.img"};
        s.ini = "signon off\n";
        s.dir = dir;
        s.env["TMPDIR"] = tmp;
        s.keys = "<A-x>";
        if (w.shell) {
            std::string shell = dir + "/shell.sh";
            vxwritefile(shell, std::string("#!/bin/sh\n") + w.shell + "\nsleep 5\n");
            chmod(shell.c_str(), 0755);
            s.env["COMSPEC"] = shell;
            s.keys = "!<A-x>";
        }
        vxresult r = vxrun(s);
        if (w.code >= 0) {
            EXPECT_EQ(r.code, w.code) << r.err;
        }
        EXPECT_TRUE(servergone(tmp, dir + "/disk.img"));
    }
}

}  // namespace
