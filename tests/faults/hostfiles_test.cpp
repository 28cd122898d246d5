// The host files VORBIX writes are never a mounted image, whatever name reaches it (a
// symbolic link, a hard link, the folder drive's view of it, a redirected stream), and one
// image has one writer: a second VORBIX opens it read-only and says so.
#include "crafted.h"
#include "platform/exitcodes.h"

#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace faults;

namespace {

struct place {
    std::string dir, cwd, cfg, img;   // the image is disk.img in the working directory
};

place makeplace()
{
    place p;
    p.dir = vxtempdir();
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
