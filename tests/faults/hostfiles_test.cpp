// The host files VORBIX writes are never a mounted image, whatever name reaches it (a
// symbolic link, a hard link, the folder drive's view of it, a redirected stream), and one
// image has one writer: a second VORBIX opens it read-only and says so.
#include "crafted.h"
#include "platform/exitcodes.h"

#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace faults;

namespace {

struct place {
    std::string dir, cwd, cfg, img;   // the image is disk.img in the working directory
};

place makeplace()
{
    place p;
    p.dir = vxshorttempdir();   // COMSPEC and the configuration directory: DOS paths, short
    p.cwd = p.dir + "/cwd";
    p.cfg = p.dir + "/cfg";
    EXPECT_EQ(run("mkdir -p '" + p.cwd + "' '" + p.cfg + "/vorbix'"), 0);
    p.img = withfiles(p.dir, vxmkfat(p.cwd, "disk.img", 1474560, "-n FLOPPY"));
    vxwritefile(p.cfg + "/vorbix/VORBIX.INI", "signon off\nverify off\n");
    return p;
}

// A session in the place's working directory, with its configuration and home there.
vxresult session(const place &p, std::vector<std::string> args, const std::string &keys)
{
    vxsession s;
    s.dir = p.cwd;
    s.args = std::move(args);
    s.keys = keys;
    s.env["XDG_CONFIG_HOME"] = p.cfg;
    s.env["HOME"] = p.dir;
    return vxrun(s);
}

TEST(HostFiles, NoneIsAMountedImage)
{
    struct row {
        const char *what;
        std::function<void(const place &)> prepare;   // a link to the image, or nothing
        std::vector<std::string> args;
        std::string keys;
        std::string says;                              // on the screen or standard error
    } rows[] = {
        {"the saved state a symbolic link to the image, ^Y",
         [](const place &p) { symlink("../../cwd/disk.img", (p.cfg + "/vorbix/VORBIX.SAV").c_str()); },
         {"disk.img"}, "<C-s>40<Enter><C-y>", "VORBIX.SAV: Permission denied"},
        {"the saved state a hard link to the image, saved at quit",
         [](const place &p) { link(p.img.c_str(), (p.cfg + "/vorbix/VORBIX.SAV").c_str()); },
         {"disk.img", "+s"}, "<C-s>40<Enter>q", "VORBIX.SAV: Permission denied"},
        {"the buffer put to the image through the folder drive",
         nullptr, {"disk.img"}, "a<C-p>C:\\DISK.IMG<Enter>yy", "Permission denied"},
        {"the buffer put to the image's host path",
         nullptr, {"disk.img"}, "a<C-p>~/cwd/disk.img<Enter>yy", "Permission denied"},
        {"a run of sectors put to the image's host path",
         nullptr, {"disk.img"}, "P<Esc>3<Enter>~/cwd/disk.img<Enter>yy", "Permission denied"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        place p = makeplace();
        if (r.prepare) r.prepare(p);
        std::string before = readall(p.img);
        vxresult res = session(p, r.args, r.keys);
        // a message after a long path wraps at the last column
        std::string joined;
        for (char c : res.log) if (c != '\n') joined += c;
        EXPECT_TRUE(loghas(joined + res.err, r.says)) << res.err;
        EXPECT_TRUE(readall(p.img) == before) << "the image was written over";
    }
}

// A report's output appended to the image it reads is refused before it starts; with
// standard error there, not even the refusal is written.
TEST(HostFiles, StandardStreamsAreNotTheImage)
{
    place p = makeplace();
    std::string before = readall(p.img), err = p.cwd + "/err";
    struct { const char *redirect, *says; } rows[] = {
        {">>disk.img 2>err", "vorbix: standard output: that is the image of drive A:\n"},
        {">/dev/null 2>>disk.img", ""},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.redirect);
        vxwritefile(err, "");
        int rc = run("cd '" + p.cwd + "' && " VX_BINARY " --check disk.img " + r.redirect);
        EXPECT_EQ(rc, EXIT_BADARGS);
        EXPECT_TRUE(readall(p.img) == before) << "the image was written to";
        if (*r.says) {
            EXPECT_EQ(readall(err), r.says);
        }
    }
}

}  // namespace

namespace {

// Puts of the file buffer onto the drive as files NAME01.TXT, NAME02.TXT, ...
std::string puts(const std::string &name, int from, int to)
{
    std::string k;
    for (int i = from; i <= to; i++) {
        char n[8];
        snprintf(n, sizeof n, "%02d", i);
        k += "<C-p>" + name + n + ".TXT<Enter>y";
    }
    return k;
}

// Two sessions put 40 files each onto one image, the second while the first is half way
// (held in the shell command until the second has ended). The first holds the image: its
// 40 files are all there and the drive is sound; the second was told it had the image
// read-only, and none of its puts reached it.
TEST(OneWriter, ASecondSessionHasTheImageReadOnly)
{
    place p = makeplace();
    std::string paused = p.dir + "/paused", go = p.dir + "/go", shell = p.dir + "/pause.sh";
    vxwritefile(shell, "#!/bin/sh\ntouch '" + paused + "'\nn=0\nwhile [ ! -e '" + go +
                           "' ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n");
    ASSERT_EQ(run("chmod +x '" + shell + "'"), 0);
    vxresult first;
    std::thread holder([&] {
        vxsession s;
        s.dir = p.cwd;
        s.args = {"disk.img"};
        s.keys = "a" + puts("FIRST", 1, 20) + "!" + puts("FIRST", 21, 40) + "<A-x>";
        s.env = {{"XDG_CONFIG_HOME", p.cfg}, {"COMSPEC", shell}};
        first = vxrun(s);
    });
    for (int i = 0; i < 600 && access(paused.c_str(), F_OK) != 0; i++) usleep(50000);
    vxresult second = session(p, {"disk.img"}, "a" + puts("OTHER", 1, 40) + "<A-x>");
    vxwritefile(go, "");
    holder.join();

    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(second.err, "vorbix: disk.img is open in another VORBIX; opened read-only\n");
    std::string names = runout("MTOOLS_SKIP_CHECK=1 mdir -b -i '" + p.img + "' ::");
    for (int i = 1; i <= 40; i++) {
        char n[24];
        snprintf(n, sizeof n, "::/FIRST%02d.TXT\n", i);
        EXPECT_NE(names.find(n), std::string::npos) << n << "missing from\n" << names;
    }
    EXPECT_EQ(names.find("OTHER"), std::string::npos) << names;
    EXPECT_EQ(run("fsck.fat -n '" + p.img + "' >/dev/null 2>&1"), 0)
        << runout("fsck.fat -n '" + p.img + "' 2>&1");
}

// Two sessions started at once, each putting 40 files: whichever holds the image puts
// all of its files, the other is told and puts none, and the drive stays sound (or,
// when they did not overlap, both put everything).
TEST(OneWriter, TwoSessionsStartedAtOnce)
{
    place p = makeplace();
    const char *names[2] = {"LEFT", "RIGHT"};
    vxresult res[2];
    std::thread other([&] { res[1] = session(p, {"disk.img"}, "a" + puts(names[1], 1, 40) + "<A-x>"); });
    res[0] = session(p, {"disk.img"}, "a" + puts(names[0], 1, 40) + "<A-x>");
    other.join();
    std::string listed = runout("MTOOLS_SKIP_CHECK=1 mdir -b -i '" + p.img + "' ::");
    for (int k = 0; k < 2; k++) {
        SCOPED_TRACE(names[k]);
        EXPECT_EQ(res[k].code, 0) << res[k].err;
        bool told = res[k].err == "vorbix: disk.img is open in another VORBIX; opened read-only\n";
        EXPECT_TRUE(told || res[k].err.empty()) << res[k].err;
        int there = 0;
        for (int i = 1; i <= 40; i++) {
            char n[32];
            snprintf(n, sizeof n, "::/%s%02d.TXT\n", names[k], i);
            there += listed.find(n) != std::string::npos;
        }
        EXPECT_EQ(there, told ? 0 : 40) << listed;
    }
    EXPECT_EQ(run("fsck.fat -n '" + p.img + "' >/dev/null 2>&1"), 0)
        << runout("fsck.fat -n '" + p.img + "' 2>&1");
}

// While a session holds the image, the undo (which writes it too) is refused; a report,
// which only reads, runs as ever and without a word about it.
TEST(OneWriter, WhileASessionHoldsTheImage)
{
    place p = makeplace();
    std::string j = p.dir + "/journal";
    vxwritefile(p.cfg + "/vorbix/VORBIX.INI", "signon off\nverify off\nwrite on\n");
    vxresult w = session(p, {"--journal", j, "disk.img"}, "<A-w><C-s>40<Enter>><C-s>33<Enter><lt>w<A-x>");
    ASSERT_NE(readall(j), "") << w.log;
    std::string after = readall(p.img);
    int fd = open(p.img.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock l = {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &l), 0);
    std::string err = p.dir + "/err";
    EXPECT_EQ(run(VX_BINARY " --undo '" + j + "' >/dev/null 2>'" + err + "'"), 2);
    EXPECT_TRUE(loghas(readall(err), "it is open in another VORBIX; nothing was put back"));
    EXPECT_TRUE(readall(p.img) == after) << "the undo wrote to a held image";
    EXPECT_EQ(run(VX_BINARY " --check '" + p.img + "' >/dev/null 2>'" + err + "'"), 0);
    EXPECT_EQ(readall(err), "");
    close(fd);
}

}  // namespace
