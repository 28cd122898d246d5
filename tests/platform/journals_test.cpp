// The journals kept in the state directory: a session's default journal and its undo by
// the image's name, --no-journal, the table of --journals, the pruning of old ones, and
// an undo that refuses an image replaced at its path.
#include "platform/host/journals.h"
#include "platform/media/journal.h"
#include "support/images.h"
#include "support/session.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the real program against throwaway floppy images and a private state directory, then judges
// it from outside by exit code, printed text and the image's bytes. A test usually makes an image
// with floppy(), changes it through session(), which types the WRITES keys, and then calls
// vorbix() to list or undo what the journal recorded. State lives on disk alone: the program finds
// its journals through XDG_STATE_HOME, so calls given the same state directory see each other's
// journals. The pruning test skips the program and calls the journal functions directly, with a
// clock of its own.
const unsigned SEC = 512;

// Quotes for the shell so that blanks and control bytes pass through unchanged; the text must hold
// no single quote itself.
std::string q(const std::string &s) { return "'" + s + "'"; }

// Sector 40 stored into sectors 19 and 33 by the write command.
const char *const WRITES = "<A-w><C-s>40<Enter>>y<C-s>19<Enter><lt>ywy<C-s>33<Enter><lt>ywyq";
// Writing is switched on here because the keys store sectors; session() hands this to each run.
const char *const INI = "signon off\nwrite on\nverify off\n";

struct ran {
    int rc;
    std::string out, err;
};

// The program run with a state directory of the test's own.
ran vorbix(const std::string &state, const std::string &args) {
    // The output goes beside the state directory, not into it, and each call overwrites the output
    // of the one before.
    std::string o = state + ".out", e = state + ".err";
    ran r;
    // args goes into the command line as it is, so callers must quote paths with q() themselves.
    r.rc = vxsh("XDG_STATE_HOME=" + q(state) + " " + VX_BINARY + " " + args + " >" + q(o) + " 2>" + q(e));
    r.out = vxreadfile(o);
    r.err = vxreadfile(e);
    return r;
}

vxresult session(const std::string &state, const std::vector<std::string> &args) {
    vxsession s;
    s.args = args;
    s.keys = WRITES;
    s.ini = INI;
    s.env["XDG_STATE_HOME"] = state;
    return vxrun(s);
}

// Makes a 1474560-byte floppy (2880 sectors) with known text in sector 40, at byte 40 * 512 =
// 20480. Copying that sector over 19 and 33 then really changes the image.
std::string floppy(const std::string &dir, const std::string &name = "a.img") {
    std::string img = vxmkfat(dir, name, 1474560);
    // Eight bytes are added a round, so 64 rounds fill exactly one sector.
    std::string p;
    while (p.size() < SEC) p += "STORED40";
    vxpatch(img, 40 * SEC, p);
    return img;
}

// A missing directory gives an empty list, because the error of ls is thrown away; the tests count
// on this when no journal was ever made.
std::vector<std::string> files(const std::string &d) {
    return vxlines(vxshout("ls " + q(d) + " 2>/dev/null"));
}

TEST(journals, ADefaultJournalIsUndoneByTheImagesName) {
    std::string dir = vxtempdir(), state = dir + "/state", img = floppy(dir);
    std::string before = vxreadfile(img);
    vxresult r = session(state, {img});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_NE(vxreadfile(img), before);

    std::string jdir = state + "/vorbix/journal";
    struct stat st;
    ASSERT_EQ(stat(jdir.c_str(), &st), 0);
    // The test made neither directory, so these modes are the program's own: journals hold sector
    // contents and are open to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((state + "/vorbix").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::vector<std::string> js = files(jdir);
    ASSERT_EQ(js.size(), 1u);
    EXPECT_NE(js[0].find("-a.img.vxj"), std::string::npos) << js[0];
    std::string jpath = jdir + "/" + js[0];

    ran l = vorbix(state, "--journals");
    EXPECT_EQ(l.rc, 0) << l.err;
    std::vector<std::string> lines = vxlines(l.out);
    ASSERT_EQ(lines.size(), 2u) << l.out;
    EXPECT_EQ(lines[0], "time\timage\tsectors\tstate\tjournal");
    // The listed time is rebuilt from the digits at the front of the file name, with the character
    // at index 8 skipped: digits 20010203 and 040506 become 2001-02-03T04:05:06Z.
    std::string t = js[0].substr(0, 4) + "-" + js[0].substr(4, 2) + "-" + js[0].substr(6, 2) + "T" +
                    js[0].substr(9, 2) + ":" + js[0].substr(11, 2) + ":" + js[0].substr(13, 2) + "Z";
    // Two sectors, since WRITES stores into 19 and 33; sector 40 is only read.
    EXPECT_EQ(lines[1], t + "\t" + img + "\t2\tcomplete\t" + jpath);
    ran lj = vorbix(state, "--journals " + q(img) + " --json");
    EXPECT_EQ(lj.out, "{\"time\":\"" + t + "\",\"image\":\"" + img + "\",\"sectors\":2,\"state\":\"complete\","
                      "\"journal\":\"" + jpath + "\"}\n") << lj.err;
    {
        // A running session holds its journal: it is open.
        int fd = open(jpath.c_str(), O_RDONLY);
        // A flock belongs to the open file, so the program's own open of the journal collides with
        // this one just as with a running session's. The close below drops it before the undo.
        ASSERT_EQ(flock(fd, LOCK_EX), 0);
        EXPECT_NE(vorbix(state, "--journals").out.find("\topen\t"), std::string::npos);
        close(fd);
    }
    std::string other = floppy(dir, "b.img");
    // The other image has no journal, so naming it leaves the heading alone.
    EXPECT_EQ(vorbix(state, "--journals " + q(other)).out, "time\timage\tsectors\tstate\tjournal\n");

    ran u = vorbix(state, "--undo " + q(img));
    EXPECT_EQ(u.rc, 0) << u.err;
    EXPECT_TRUE(vxreadfile(img) == before);
    EXPECT_EQ(vxlines(u.out).size(), 3u) << u.out;
    // An undone journal is marked and stays in the table, which lets a second undo say so and exit
    // with 0 without touching the image.
    EXPECT_NE(vorbix(state, "--journals").out.find("\tundone\t"), std::string::npos);
    ran again = vorbix(state, "--undo " + q(img));
    EXPECT_EQ(again.rc, 0);
    EXPECT_NE(again.err.find("already undone"), std::string::npos) << again.err;
    EXPECT_TRUE(vxreadfile(img) == before);
    ran none = vorbix(state, "--undo " + q(other));
    EXPECT_EQ(none.rc, 0);
    EXPECT_NE(none.err.find("no journal of it to undo"), std::string::npos) << none.err;

    // Two sessions: each undo by the name takes back the newest one left.
    ASSERT_EQ(session(state, {img}).code, 0);
    // The image between the two sessions, which the first undo must return to.
    std::string once = vxreadfile(img);
    // Start times count whole seconds; two sessions in the same second would be equally new, and
    // the undo would refuse to choose.
    sleep(1);                                            // a later start time
    vxsession s;
    s.args = {img};
    // Copies sector 19 into 50, a sector the first session left alone. Undoing this one restores
    // 50 only, and the next undo restores 19 and 33.
    s.keys = "<A-w><C-s>19<Enter>>y<C-s>50<Enter><lt>ywyq";
    s.ini = INI;
    s.env["XDG_STATE_HOME"] = state;
    ASSERT_EQ(vxrun(s).code, 0);
    EXPECT_EQ(vorbix(state, "--undo " + q(img)).rc, 0);
    EXPECT_TRUE(vxreadfile(img) == once);
    EXPECT_EQ(vorbix(state, "--undo " + q(img)).rc, 0);
    EXPECT_TRUE(vxreadfile(img) == before);
}

TEST(journals, NoJournalAndTheRefusals) {
    std::string dir = vxtempdir(), state = dir + "/state", img = floppy(dir);
    vxresult r = session(state, {"--no-journal", img});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(files(state + "/vorbix/journal").empty());
    // A report only reads: it keeps no journal either.
    vxsession rep;
    rep.args = {"--check", img};
    rep.env["XDG_STATE_HOME"] = state;
    // The result is not checked, as only the absence of a journal matters here.
    vxrun(rep);
    EXPECT_TRUE(files(state + "/vorbix/journal").empty());

    struct row { std::string args; int rc; const char *why; };
    // The first two rows hold the same options in opposite order: the message names the one that
    // came first.
    const row rows[] = {
        {"--no-journal --journal " + q(dir + "/j.vxj") + " " + q(img), 64, "given with --no-journal"},
        {"--journal " + q(dir + "/j.vxj") + " --no-journal " + q(img), 64, "given with --journal"},
        {"--no-journal --no-journal " + q(img), 64, "given twice"},
        {"--journals " + q(img) + " --headless", 64, "takes only an image and --json"},
        {"--journals " + q(dir + "/missing.img"), 64, "No such file"},
    };
    for (const row &w : rows) {
        SCOPED_TRACE(w.args);
        ran x = vorbix(state, w.args);
        EXPECT_EQ(x.rc, w.rc);
        EXPECT_NE(x.err.find(w.why), std::string::npos) << x.err;
    }
}

// The undo writes only to the file the journal was written for.
TEST(journals, AReplacedImageIsRefused) {
    struct row {
        const char *what;
        const char *replace;       // a shell command in the test's directory
    };
    // Both commands leave the same bytes at the path but a different file behind it, so comparing
    // contents could not tell; the undo has to know the file itself.
    const row rows[] = {
        {"another file moved over it", "cp a.img b.img && mv b.img a.img"},
        {"a symlink to a copy", "cp a.img c.img && rm a.img && ln -s c.img a.img"},
    };
    for (const row &w : rows) {
        SCOPED_TRACE(w.what);
        std::string dir = vxtempdir(), state = dir + "/state", img = floppy(dir);
        std::string jpath = dir + "/j.vxj";
        ASSERT_EQ(session(state, {"--journal", jpath, img}).code, 0);
        ASSERT_EQ(vxsh("cd " + q(dir) + " && " + w.replace), 0);
        std::string after = vxreadfile(img);
        // The undo is given the journal's path here, so no search by image name is involved.
        ran u = vorbix(state, "--undo " + q(jpath));
        EXPECT_EQ(u.rc, 2);
        EXPECT_NE(u.err.find("not the file the journal was written for"), std::string::npos) << u.err;
        // An exit code alone would not show a refusal that came after some sectors were already
        // written.
        EXPECT_TRUE(vxreadfile(img) == after) << "something was put back";
    }
}

// The paths the undo prints are escaped: no byte of a name reaches the terminal raw.
TEST(journals, PrintedPathsAreEscaped) {
    std::string dir = vxtempdir(), state = dir + "/state";
    // ESC ] 0 ; and BEL enclose a terminal's set-title sequence, so a raw print would act on the
    // terminal. A hex escape in C++ takes every hex digit after it; here ] and the dot end them.
    std::string img = floppy(dir, "a\x1b]0;t\x07.img");
    ASSERT_EQ(session(state, {img}).code, 0);
    ran l = vorbix(state, "--journals");
    ran u = vorbix(state, "--undo " + q(img));
    EXPECT_EQ(u.rc, 0) << u.err;
    for (const std::string &s : {l.out, u.out, u.err}) {
        EXPECT_EQ(s.find('\x1b'), std::string::npos) << s;
        EXPECT_EQ(s.find('\x07'), std::string::npos) << s;
    }
    // The doubled backslashes look for the escape as visible text, in the row for sector 19.
    EXPECT_NE(u.out.find("a\\x1b]0;t\\x07.img\t19\t"), std::string::npos) << u.out;
}

// Two journals of an image started in the same second: the undo names them and does nothing.
TEST(journals, TwoEquallyNewJournalsAreNamed) {
    std::string dir = vxtempdir(), state = dir + "/state", img = floppy(dir);
    ASSERT_EQ(session(state, {img}).code, 0);
    std::string jdir = state + "/vorbix/journal";
    // at() throws when no journal was made, which fails the test instead of reading past the end.
    std::string name = files(jdir).at(0);
    // The copy keeps the first 16 characters, which hold the start time, and differs only after
    // them. Both then name the same image and the same second.
    ASSERT_EQ(vxsh("cp " + q(jdir + "/" + name) + " " + q(jdir + "/" + name.substr(0, 16) + "1-a.img.vxj")), 0);
    std::string after = vxreadfile(img);
    ran u = vorbix(state, "--undo " + q(img));
    EXPECT_EQ(u.rc, 64);
    EXPECT_NE(u.err.find("journals as new as each other"), std::string::npos) << u.err;
    EXPECT_EQ(vxlines(u.out).size(), 3u) << u.out;
    EXPECT_TRUE(vxreadfile(img) == after);
}

// Pruning: journals of the given ages (hours) and sizes (MiB), newest first; which stay.
TEST(journals, PruningKeepsWhatItPromises) {
    // The sets hold positions in the journals list, so 0 is the newest.
    struct kept {
        const char *what;
        std::vector<std::pair<int, int>> journals;   // age in hours, size in MiB
        std::set<size_t> undone;                     // journals already undone
        std::set<size_t> stay;
    };
    const int H = 1;
    std::vector<std::pair<int, int>> many;
    // Ages run from 48 to 100 hours, all past a day, so the last three of the 53 must go.
    for (int i = 0; i < 53; i++) many.push_back({48 + i, 0});
    std::vector<std::pair<int, int>> manyyoung;
    // Positions 0 to 50 are an hour old and 51 is 30 hours old: position 50 is over the count but
    // protected by its age, 51 is not.
    for (int i = 0; i < 52; i++) manyyoung.push_back({i < 51 ? 1 : 30, 0});
    std::set<size_t> first50, first51;
    for (size_t i = 0; i < 50; i++) first50.insert(i);
    first51 = first50;
    first51.insert(50);
    // Sizes add up from the newest. 600 + 300 = 900 MiB fits in 1024, and 200 more makes 1100, so
    // that journal goes, and the 1 MiB one behind it goes too although 901 would fit. With 900 +
    // 200 the second is over but only two hours old, so it stays, while the undone third goes.
    const kept rows[] = {
        {"a few old ones stay", {{100 * H, 1}, {200 * H, 1}}, {}, {0, 1}},
        {"beyond 50, the oldest go", many, {}, first50},
        {"beyond 50 but younger than a day and not undone", manyyoung, {}, first51},
        {"beyond 1 GiB the older go", {{30, 600}, {40, 300}, {50, 200}, {60, 1}}, {}, {0, 1}},
        {"beyond 1 GiB but young stays, unless undone", {{1, 900}, {2, 200}, {3, 0}}, {2}, {0, 1}},
        {"exactly 1 GiB stays", {{30, 512}, {40, 512}}, {}, {0, 1}},
    };
    for (const kept &k : rows) {
        SCOPED_TRACE(k.what);
        std::string d = vxtempdir();
        // A fixed clock makes the ages exact; they are carried by the names, as the files
        // themselves are all created during the test.
        int64_t now = 2000000000;
        std::vector<std::string> paths;
        for (size_t i = 0; i < k.journals.size(); i++) {
            std::string p = journals_newname(d, "x" + std::to_string(i) + ".img",
                                             now - (int64_t)k.journals[i].first * 3600);
            // A journal with one sector record, undone or not, made as large as the row says.
            journal_use(p.c_str());
            std::string old(SEC, 'o'), now_(SEC, 'n');
            // The journal wants a descriptor for the image; nothing is put back here, so /dev/null
            // will do.
            int fd = open("/dev/null", O_RDONLY);
            ASSERT_EQ(journal_add("/x.img", fd, 0, 0, SEC, 1, old.data(), now_.data()), 0);
            close(fd);
            // Ends the use of this journal before it is marked and resized by its path, and before
            // the next one begins.
            journal_reset();
            if (k.undone.count(i)) {
                ASSERT_EQ(journal_markundone(p.c_str()), 0);
            }
            if (k.journals[i].second) {
                // Truncating upwards leaves a hole, so hundreds of MiB cost almost no disk. A size
                // of 0 in the row keeps the journal as written.
                ASSERT_EQ(truncate(p.c_str(), (off_t)k.journals[i].second << 20), 0);
            }
            paths.push_back(p);
        }
        journals_prune(d, now);
        // Checked both ways: a journal kept too long fails as much as one removed too early.
        for (size_t i = 0; i < paths.size(); i++)
            EXPECT_EQ(access(paths[i].c_str(), F_OK) == 0, k.stay.count(i) == 1) << "journal " << i;
    }
}

}  // namespace
