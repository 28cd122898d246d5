// The journal and the read-back verify in whole sessions: a session of sector writes
// killed with SIGKILL and undone to the byte, the "Write Fault" a faulty drive shows, and
// the command lines refused with exit 64.
#include "support/images.h"
#include "support/session.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

const unsigned SEC = 512;

// Single quotes keep spaces and shell characters in a path literal. The string itself must hold no
// single quote, which would end the quoting early.
std::string q(const std::string &s) { return "'" + s + "'"; }

// A floppy with a file, and a recognisable pattern in free sector 40.
std::string floppy(const std::string &dir) {
    std::string img = vxmkfat(dir, "a.img", 1474560);
    EXPECT_EQ(vxsh("MTOOLS_SKIP_CHECK=1 mcopy -i " + q(img) + " /etc/hostname ::HELLO.TXT"), 0);
    // The eight-byte text repeats 64 times to exactly 512 bytes, so the patch fills sector 40
    // (bytes 20480 to 20991) and leaves sector 41 alone.
    std::string p;
    while (p.size() < SEC) p += "STORED40";
    vxpatch(img, 40 * SEC, p);
    return img;
}

struct undone {
    int rc;
    std::string out, err;
};

// The arguments reach the shell as they are, so callers quote any path in them. Each call
// overwrites undo.out and undo.err in dir.
undone undo(const std::string &dir, const std::string &args) {
    undone u;
    u.rc = vxsh(std::string(VX_BINARY) + " " + args + " >" + q(dir + "/undo.out") + " 2>" + q(dir + "/undo.err"));
    u.out = vxreadfile(dir + "/undo.out");
    u.err = vxreadfile(dir + "/undo.err");
    return u;
}

// Sector 40 stored, then put into sectors 19 (root), 1 (FAT) and 33 (data) by the write
// command; the shell then kills the program, before the write of sector 50.
TEST(journalsession, KilledSessionIsUndoneToTheByte) {
    std::string dir = vxtempdir(), img = floppy(dir), journal = dir + "/j.vxj";
    std::string before = vxreadfile(img);
    std::string killer = vxshorttempdir() + "/kill.sh";    // COMSPEC: a DOS path, short
    vxwritefile(killer, "#!/bin/sh\nkill -9 $PPID\nsleep 5\n");
    chmod(killer.c_str(), 0755);
    vxsession s;
    s.args = {"--journal", journal, img};
    s.keys = "<A-w><C-s>40<Enter>>y"
             "<C-s>19<Enter><lt>ywy<C-s>1<Enter><lt>ywy<C-s>33<Enter><lt>ywy"
             "!<C-s>50<Enter><lt>ywy";
    s.ini = "signon off\nwrite on\n";
    s.env["COMSPEC"] = killer;
    vxresult r = vxrun(s);
    ASSERT_EQ(r.code, 128 + 9) << r.err << r.log;
    std::string after = vxreadfile(img);
    for (unsigned sec : {19u, 1u, 33u})
        EXPECT_EQ(after.substr(sec * SEC, SEC), before.substr(40 * SEC, SEC)) << "sector " << sec;
    EXPECT_EQ(after.substr(50 * SEC, SEC), before.substr(50 * SEC, SEC)) << "written after the kill";

    undone u = undo(dir, "--undo " + q(journal));
    EXPECT_EQ(u.rc, 0) << u.err;
    vxwritefile(dir + "/before.img", before);
    EXPECT_EQ(vxsh("cmp " + q(img) + " " + q(dir + "/before.img")), 0);
    EXPECT_EQ(vxlines(u.out), (std::vector<std::string>{
                                  "image\tsector\toffset\tresult",
                                  img + "\t33\t16896\tput back",
                                  img + "\t1\t512\tput back",
                                  img + "\t19\t9728\tput back",
                              }));
    EXPECT_EQ(u.err, "vorbix: undo: 3 sector writes put back on 1 image\n");
}

TEST(journalsession, FaultyWritesShowWriteFault) {
    struct row { const char *opts; bool fault; };
    const row rows[] = {
        {"wfault=shift", true},
        {"wfault=drop", true},
        {"wfault=drop,noverify", false},
    };
    for (const row &w : rows) {
        SCOPED_TRACE(w.opts);
        std::string dir = vxtempdir(), img = floppy(dir), journal = dir + "/j.vxj";
        std::string before = vxreadfile(img);
        vxsession s;
        s.args = {"--journal", journal, "--drive", "A:=" + img + "," + w.opts};
        s.keys = "<A-w><C-s>40<Enter>>y<C-s>19<Enter><lt>ywy";
        s.ini = "signon off\nwrite on\n";
        vxresult r = vxrun(s);
        EXPECT_EQ(r.code, 4) << r.err;
        EXPECT_EQ(loghas(r.log, "*w write sector? Yes Write Fault"), w.fault) << r.log;
        EXPECT_TRUE(loghas(r.log, "*w write sector? Yes"));
        // The journal holds what the medium really got (a shifted write: the sector it
        // landed on), so the undo leaves the image as it was.
        undone u = undo(dir, "--undo " + q(journal));
        EXPECT_EQ(u.rc, 0) << u.err;
        EXPECT_TRUE(vxreadfile(img) == before) << u.out;
    }
}

TEST(journalsession, BadCommandLines) {
    std::string dir = vxtempdir(), img = floppy(dir), j = dir + "/j.vxj";
    vxwritefile(dir + "/text", "some text\n");
    struct row { std::vector<std::string> args; const char *why; };
    const row rows[] = {
        {{"--journal", dir + "/text", img}, "not a write journal"},
        {{"--journal", dir + "/no/j.vxj", img}, "cannot be created"},
        {{"--journal", j, "--journal", j, img}, "given twice"},
        {{img, "--journal"}, "needs a file name"},
        {{"--drive", "A:=" + img + ",wfault=twice"}, "wfault= takes shift or drop"},
        {{"--undo", j}, "takes no other arguments"},       // the session's own options
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.why);
        vxsession s;
        s.args = r.args;
        s.keys = "";
        vxresult res = vxrun(s);
        EXPECT_EQ(res.code, 64);
        EXPECT_NE(res.err.find(r.why), std::string::npos) << res.err;
    }
    // A file refused as a journal must keep its contents.
    EXPECT_EQ(vxreadfile(dir + "/text"), "some text\n");
    struct urow { std::string args; const char *why; };
    const urow urows[] = {
        {"--undo " + q(dir + "/missing"), "No such file"},
        {"--undo " + q(dir + "/text"), "not a write journal"},
        {"--undo", "needs a file name"},
    };
    for (const urow &r : urows) {
        SCOPED_TRACE(r.args);
        // Run directly and not through vxrun, whose added options --undo would refuse before
        // looking at the file.
        undone u = undo(dir, r.args);
        EXPECT_EQ(u.rc, 64);
        EXPECT_NE(u.err.find(r.why), std::string::npos) << u.err;
    }
}

}  // namespace
