// The host command line: errors (exit 64, one line naming the argument), images by
// position, the working-directory folder, the demo disk, and what VORBIX gets.
#include "platform/dos.h"
#include "platform/bios/hostmsg.h"
#include "platform/dos/drives.h"
#include "platform/machine.h"
#include "platform/version.h"
#include "support/images.h"
#include "support/session.h"
#include "support/machine.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What one call of host_parseargs gave back. The option texts in o are pointers into args, so a
// parsed may be moved, which keeps the vector's buffer, but a copy would still point into the
// original.
struct parsed {
    int rc;
    std::string out, err;
    std::vector<std::string> rest;
    hostopts o;
    std::vector<std::string> args;         // what o's texts point into
};

// Runs host_parseargs in the given working directory, catching standard output and error.
parsed parse(const std::string &cwd, const std::vector<std::string> &given) {
    parsed p;
    p.args = given;
    // The program name goes in before any pointer is taken, because inserting moves the strings
    // that the pointers would refer to.
    p.args.insert(p.args.begin(), "vorbix");
    std::vector<std::string> &args = p.args;
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char *rest[256];
    int nrest = 0;
    // The captured output goes beside the working directory and not into it, since that directory
    // is itself mounted as a folder drive and holds the images under test.
    std::string outf = cwd + "/../stdout.txt", errf = cwd + "/../stderr.txt";
    // Text still in the stdio buffers belongs to the test's own output and has to leave before
    // descriptors 1 and 2 are redirected. The same flush after the call sends the parser's text to
    // the files before the descriptors are put back.
    fflush(stdout);
    fflush(stderr);
    int o1 = dup(1), o2 = dup(2);
    int f1 = open(outf.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int f2 = open(errf.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(f1, 1);
    dup2(f2, 2);
    char old[4096];
    if (!getcwd(old, sizeof old)) old[0] = 0;
    // Relative names such as floppy.img are looked up from here, and this directory becomes the
    // default folder drive. The old one is restored straight after the call, so that later tests
    // aren't affected.
    if (chdir(cwd.c_str()) != 0) ADD_FAILURE() << cwd;
    p.rc = host_parseargs((int)args.size(), argv.data(), &p.o, rest, &nrest);
    if (chdir(old) != 0) ADD_FAILURE() << old;
    fflush(stdout);
    fflush(stderr);
    dup2(o1, 1);
    dup2(o2, 2);
    close(o1); close(o2); close(f1); close(f2);
    p.out = readall(outf);
    p.err = readall(errf);
    // Counting starts at 1, so the tests compare only the arguments after entry 0.
    for (int i = 1; i < nrest; i++) p.rest.push_back(rest[i]);
    return p;
}

// Describes what is mounted on a drive counted from 0 (0 is A:, 2 is C:), or gives an empty string
// when the drive has no name to report. The tests compare this text to see both the kind of drive
// and its path.
std::string what(int d0) {
    char name[512];
    if (dos_drivename(d0, name, sizeof name) != 0) return "";
    return name;
}

struct HostArgsTest : vxmachine {
    std::string top, cwd, fl, fl2, hd;
    void SetUp() override {
        // The base class has to run first, because dir is used on the next line. The two floppy
        // images lie in the working directory and can be named without a path; the hard disk lies
        // one level up and needs its full one.
        vxmachine::SetUp();
        top = dir;
        cwd = top + "/cwd";
        run("mkdir -p " + cwd);
        fl = mkfat(cwd, "floppy.img", 1474560, "");
        fl2 = mkfat(cwd, "small.img", 368640, "");
        hd = mkfat(top, "hd.img", 16ull << 20, "-F 16");
        ASSERT_FALSE(fl.empty() || fl2.empty() || hd.empty());
    }
};

TEST_F(HostArgsTest, BadArgumentsAreOneLineAndExit64) {
    run("touch " + cwd + "/plain.txt");
    // A symbolic and a hard link to the same image. Comparing path names would miss both, so
    // refusing them as a screen log takes a comparison of the files themselves.
    run("ln -s " + hd + " " + top + "/hd-link.img && ln " + hd + " " + top + "/hd-hard.img");
    // Each row has to end with the argument that the refusal names, because the loop looks for the
    // start of the last element in the message. A row with a harmless argument at its end would
    // test the wrong word.
    const std::vector<std::vector<std::string>> rows = {
        {"--bogus"},
        {"--drive"},
        {"--drive", "C:"},
        {"--drive", "C:=" + top + "/none.img"},
        {"--drive", "1:=" + hd},
        {"--drive", "C:=" + hd + ",rw"},
        {"--drive", "C:=" + hd + ",part=2"},
        {"--drive", "C:=" + hd + ",bad=x"},
        {"--drive", "C:=" + hd, "--drive", "c:=" + fl},
        {"--drive", "C:=" + top},
        {"--folder", "D:=" + hd},
        {"--folder", "D:=" + top + "/nodir"},
        {"--memory", "0"},
        {"--memory", "641"},
        {"--memory", "12k"},
        {"--keys"},
        {"--keys-file", top + "/none.keys"},
        {"--screen-log"},
        {"--screen-log", "--headless"},
        {"--headless=yes"},
        {top + "/missing.img"},
        {top + "/"},
        {"plain.txt"},
        {"--drive", "C:=" + hd + ",part=1"},
        {"--drive", "C:=" + hd + ","},
        {"--drive", "C:=" + hd + ",ro,"},
        // the first one's keys or log would be dropped without a word
        {"--keys=a", "--keys=b"},
        {"--keys-file", cwd + "/plain.txt", "--keys-file", cwd + "/plain.txt"},
        {"--screen-log", top + "/one.log", "--screen-log", top + "/two.log"},
        {"--cd"},
        {"--cd", "DOS"},
        {"--cd", "C:\\NODIR"},
        {"--cd", "Q:\\"},
        {"--cd", "C:\\", "--cd", "c:\\"},
        {"--drive", "A:=" + fl + ",notready", "--cd", "A:\\"},
        // the log would be written over an image, by any of its names
        {"--screen-log", hd},
        {"--drive", "A:=" + fl + ",ro", "--screen-log", cwd + "/../cwd/./floppy.img"},
        {"--screen-log", "floppy.img", "floppy.img"},
        {"--screen-log", top + "/hd-link.img"},
        {"--screen-log", top + "/hd-hard.img"},
    };
    for (const auto &args : rows) {
        std::string shown;
        for (auto &a : args) shown += a + " ";
        SCOPED_TRACE(shown);
        // A good image first: nothing stays mounted (or opened) when a later argument is bad.
        std::vector<std::string> a = {hd};
        a.insert(a.end(), args.begin(), args.end());
        parsed p = parse(cwd, a);
        EXPECT_EQ(p.rc, EXIT_BADARGS);
        ASSERT_FALSE(p.err.empty());
        EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << p.err;   // exactly one line
        EXPECT_EQ(p.err.rfind("vorbix: ", 0), 0u) << p.err;
        // The line names the argument (its first word, the option).
        EXPECT_NE(p.err.find(args.back().substr(0, 6)), std::string::npos) << p.err;
        // All 26 letters are checked, since hd was accepted before the bad argument came. The rows
        // run without a reset between them, so a drive left mounted would also disturb the next
        // row.
        for (int d = 0; d < 26; d++) EXPECT_EQ(drv_kind(d), DRV_NONE) << d;
    }
}

// The refusal lines are a contract that scripts match: each way an option is written
// (--x=V, --x V, a flag) is named in them as it always was.
TEST_F(HostArgsTest, RefusalLinesNameTheArgumentAsWritten) {
    // The whole line is compared, so wording and punctuation count. The forms differ between
    // options: --memory=12k is reported as "--memory 12k", while --keys=b keeps its equals sign.
    // Don't make them uniform without changing the contract.
    struct { std::vector<std::string> args; const char *err; } rows[] = {
        {{"--bogus"}, "--bogus: unknown host option (see --help)"},
        {{"--headless=yes"}, "--headless=yes: takes no value"},
        {{"--check=yes", "floppy.img"}, "--check=yes: takes no value"},
        {{"--drive"}, "--drive: needs X:=PATH"},
        {{"--find"}, "--find: needs the text"},
        {{"--memory=12k"}, "--memory 12k: the size must be 1..640 KB"},
        {{"--keys-file="}, "--keys-file=: needs a file name"},
        {{"--keys-file", ""}, "--keys-file: needs a file name"},
        {{"--screen-log", "--headless"}, "--screen-log --headless: needs a file name, not an option"},
        {{"--map", "--json"}, "--map --json: needs a value, not an option (write --map=VALUE)"},
        {{"--keys", "a", "--keys", "b"}, "--keys: given twice"},
        {{"--keys=a", "--keys=b"}, "--keys=b: given twice"},
        {{"--screen-log=one.log", "--screen-log=two.log"}, "--screen-log two.log: given twice"},
        {{"--map=x.svg", "--map=y.svg", "floppy.img"}, "--map=y.svg: given twice"},
        {{"--map", "x.svg", "--map-text", "--map", "y.svg", "floppy.img"}, "--map y.svg: given twice"},
        {{"--map-text", "--map-text", "floppy.img"}, "--map-text: given twice"},
        {{"--check", "--check", "floppy.img"}, "--check: one report at a time (--check is given)"},
        {{"--owners=5-3", "floppy.img"}, "--owners=5-3: '5-3': the range ends before it starts"},
        {{"--drive=C:=floppy.img", "--folder", "c:=."}, "--folder c:=.: that drive letter is given twice"},
        {{"--drive", "C:=floppy.img,ro=1"}, "--drive C:=floppy.img,ro=1: unknown drive option 'ro=1'"},
        {{"--drive", "C:=floppy.img,part"}, "--drive C:=floppy.img,part: unknown drive option 'part'"},
        {{"--drive", "C:=floppy.img,wfault=x"}, "--drive C:=floppy.img,wfault=x: wfault= takes shift or drop"},
        {{"--drive", "C:=floppy.img,bad=5-3"}, "--drive C:=floppy.img,bad=5-3: bad=5-3: the range ends before it starts"},
        {{"--drive", "C:=floppy.img,bad=5:13"},
         "--drive C:=floppy.img,bad=5:13: bad=: the code must be a critical-error code 0..12"},
        {{"--drive", "C:=floppy.img,bad=5-x"}, "--drive C:=floppy.img,bad=5-x: bad=A[-B][:CODE] expected, not 'bad=5-x'"},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.err);
        // Rows such as the repeated drive letter name a valid image before the bad argument.
        // Starting from a reset DOS keeps one row from deciding the result of the next.
        dos_reset();
        parsed p = parse(cwd, r.args);
        EXPECT_EQ(p.rc, EXIT_BADARGS);
        EXPECT_EQ(p.err, std::string("vorbix: ") + r.err + "\n");
    }
}

// Arguments reach the refusal line escaped: no byte of them acts on the terminal.
TEST(HostMessage, ControlBytesAreEscaped) {
    // Some literals are split in two because a hex escape in C++ takes in every hex digit that
    // follows: without the split, the 2 of "2J" would become part of \x9b. Valid UTF-8 passes
    // unchanged except for control characters, so c2 9b (U+009B) is escaped and c2 a0 (U+00A0) is
    // not. Cut or overlong sequences are escaped byte by byte.
    struct { const char *what, *in, *out; } rows[] = {
        {"plain text and UTF-8", "/tmp/d\xc3\xa9j\xc3\xa0 vu.img", "/tmp/d\xc3\xa9j\xc3\xa0 vu.img"},
        {"a title sequence", "\x1b]0;pwned\x07", "\\x1b]0;pwned\\x07"},
        {"CR, LF, TAB and DEL", "a\rb\nc\td\x7f", "a\\x0db\\x0ac\\x09d\\x7f"},
        {"a lone 8-bit CSI", "x\x9b" "2J", "x\\x9b2J"},
        {"CSI as a UTF-8 C1 control", "x\xc2\x9b" "2J", "x\\xc2\\x9b2J"},
        {"no-break space is text", "a\xc2\xa0" "b", "a\xc2\xa0" "b"},
        {"a cut sequence", "ok\xe2\x82", "ok\\xe2\\x82"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
    };
    for (auto &r : rows) {
        char out[128];
        host_escape(r.in, out, sizeof out);
        EXPECT_STREQ(out, r.out) << r.what;
    }
    char small[8];
    // An escape takes four characters. Two of them and the terminating zero need nine bytes, one
    // more than the buffer has, so only the first is written and the result is 4. Half an escape
    // must not appear at the cut.
    EXPECT_EQ(host_escape("\x1b\x1b\x1b", small, sizeof small), 4u) << "cut at a whole escape";
    EXPECT_STREQ(small, "\\x1b");
}

TEST_F(HostArgsTest, RefusalLineEscapesTheArgument) {
    // The name holds ESC and BEL as real bytes. No such file exists, so the name is echoed in the
    // refusal, where each of these bytes must show as four printable characters and the rest
    // unchanged.
    std::string name = top + "/\x1b]0;pwned\x07\x1b[2J.img";
    parsed p = parse(cwd, {name});
    EXPECT_EQ(p.rc, EXIT_BADARGS);
    EXPECT_EQ(p.err, "vorbix: " + top + "/\\x1b]0;pwned\\x07\\x1b[2J.img: no such image file\n");
}

// A screen log named like an image is refused before anything is opened: the image,
// read-only or not, keeps every byte (standard output redirected to it too).
TEST_F(HostArgsTest, ScreenLogIsNeverAnImage) {
    const std::string before = vxreadfile(fl);
    // The image is on A: in all three rows, by position or by --drive, and the message must say
    // so. In the last row the log goes to standard output, which the shell has opened for
    // appending to the image, so no file name gives the conflict away.
    struct { const char *what; std::string cmd; } rows[] = {
        {"the same name", "--screen-log floppy.img floppy.img"},
        {"read-only, another spelling", "--drive A:=floppy.img,ro --screen-log ../cwd/floppy.img"},
        {"standard output", "--screen-log - floppy.img >>floppy.img"},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        std::string err = top + "/err.txt";
        // Alt-X in the keys ends the program if it should start after all, so a missing refusal
        // shows as a wrong exit code and not as a run that waits for input.
        int rc = vxsh("cd " + cwd + " && " VX_BINARY " --headless --keys '<A-x>' " + r.cmd + " 2>" + err);
        EXPECT_EQ(rc, EXIT_BADARGS);
        EXPECT_NE(vxreadfile(err).find("is the image of drive A:"), std::string::npos) << vxreadfile(err);
        // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both images, 1.4 MB
        // each, when they differ.
        EXPECT_TRUE(vxreadfile(fl) == before) << "the image was written to";
    }
}

TEST_F(HostArgsTest, ImagesByPositionAndTheWorkingDirectory) {
    // The hard disk is named between the floppies and still gets C:, while the floppies fill A:
    // and B: in their order. The working directory takes the next letter, D:. From -t on, the
    // arguments are left for VORBIX, including a:, which looks like a drive.
    parsed p = parse(cwd, {"floppy.img", hd, "small.img", "-t", "a:"});
    ASSERT_EQ(p.rc, 0) << p.err;
    EXPECT_EQ(what(0), "image " + fl);
    EXPECT_EQ(what(1), "image " + fl2);
    EXPECT_EQ(what(2), "image " + hd);
    EXPECT_EQ(what(3), "folder " + cwd);
    EXPECT_EQ(dos_getdrive(), 0);
    EXPECT_EQ(p.rest, (std::vector<std::string>{"-t", "a:"}));

    dos_reset();
    p = parse(cwd, {hd, "--drive", "A:=" + fl + ",ro", "--no-folder"});
    ASSERT_EQ(p.rc, 0) << p.err;
    EXPECT_EQ(what(2), "image " + hd);
    EXPECT_EQ(what(0), "image " + fl + ", read-only");
    EXPECT_EQ(drv_kind(3), DRV_NONE);
    // The current drive follows the order on the command line, not the letters: hd comes first, so
    // C: is current although A: is mounted as well.
    EXPECT_EQ(dos_getdrive(), 2);                          // the first image named
    EXPECT_EQ(p.o.nofolder, 1);

    dos_reset();
    p = parse(cwd, {"--folder", "F:=" + top, "--drive=C:=" + hd, "floppy.img"});
    ASSERT_EQ(p.rc, 0) << p.err;
    EXPECT_EQ(what(5), "folder " + top);
    EXPECT_EQ(what(0), "image " + fl);
    EXPECT_EQ(drv_kind(3), DRV_NONE);                      // --folder replaces the cwd folder
    // The folder on F: was named first but doesn't count as an image, so the choice falls on C:,
    // ahead of the floppy named after it.
    EXPECT_EQ(dos_getdrive(), 2);
}

TEST_F(HostArgsTest, CdMakesADirectoryCurrentOnItsDrive) {
    vximage plan;
    plan.bytes = 16ull << 20;
    plan.mkfs = "-F 16";
    plan.files = {{"DOS/UTIL/"}};
    // Replaces the blank hard disk from SetUp under the same name with one that has the directory
    // DOS\UTIL, so that --cd has somewhere to go.
    hd = vxmkimage(top, "hd.img", plan);
    // The expected text is in DOS form: upper case, with backslashes, and without drive or leading
    // backslash, so the root is an empty string. C:DOS is taken from the root, which is current at
    // the start, and UTIL\..\. has to be resolved back to DOS.
    struct {
        std::vector<std::string> args;
        int d0;
        const char *cwd;
    } rows[] = {
        {{hd, "--cd", "C:\\DOS\\UTIL"}, 2, "DOS\\UTIL"},
        {{hd, "--cd=c:/dos/util"}, 2, "DOS\\UTIL"},
        {{hd, "--cd", "C:DOS"}, 2, "DOS"},
        {{hd, "--cd", "C:\\DOS\\UTIL\\..\\."}, 2, "DOS"},
        {{hd, "--cd", "C:\\"}, 2, ""},
        // a drive other than the default one: the default drive stays the first image
        {{"floppy.img", hd, "--cd", "C:\\DOS"}, 2, "DOS"},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.args.back());
        dos_reset();
        parsed p = parse(cwd, r.args);
        ASSERT_EQ(p.rc, 0) << p.err;
        // The buffer starts out non-empty, so the empty string expected for the root can only come
        // from the call.
        char buf[64] = "x";
        // dos_getcwd counts drives from 1, the rows from 0: C: is 2 in the table and 3 here.
        EXPECT_EQ(dos_getcwd(r.d0 + 1, buf), 0);
        EXPECT_STREQ(buf, r.cwd);
    }
    // This looks at the state after the last row. There --cd changed the directory on C:, while
    // the first image, the floppy on A:, must still decide the current drive.
    EXPECT_EQ(dos_getdrive(), 0);
}

TEST_F(HostArgsTest, NoImageMeansTheDemoDisk) {
    parsed p = parse(cwd, {"+f"});
    ASSERT_EQ(p.rc, 0) << p.err;
    EXPECT_EQ(what(0), "demo disk (in memory)");
    // With only the demo disk on A:, the working directory moves up to C:. It was D: when a hard
    // disk image had taken C:.
    EXPECT_EQ(what(2), "folder " + cwd);
    EXPECT_EQ(dos_getdrive(), 0);
    EXPECT_EQ(p.rest, std::vector<std::string>{"+f"});
}

TEST_F(HostArgsTest, VorbixOptionsAreNeverImages) {
    // Files named like options, and the value of /s, stay with VORBIX.
    run("cd " + cwd + " && cp floppy.img a: && cp floppy.img ./-t && cp floppy.img README.TXT");
    parsed p = parse(cwd, {"a:", "-t", "/s", "README.TXT", "/fabc", "--", "floppy.img"});
    ASSERT_EQ(p.rc, 0) << p.err;
    // The -- itself is dropped, and what follows goes to VORBIX even though floppy.img is an image
    // in this directory. With no image left, the demo disk is mounted.
    EXPECT_EQ(p.rest, (std::vector<std::string>{"a:", "-t", "/s", "README.TXT", "/fabc", "floppy.img"}));
    EXPECT_EQ(what(0), "demo disk (in memory)");
    EXPECT_EQ(drv_kind(1), DRV_NONE);
}

TEST_F(HostArgsTest, HostOptionsFillTheOptions) {
    vxwritefile(top + "/k.keys", "q");
    // Values are given both ways, after a space and after an equals sign. A single dash counts as
    // a value for --screen-log and not as an option, unlike the --headless that is refused there.
    parsed p = parse(cwd, {"--headless", "--keys", "ab<Enter>", "--screen-log=-", "--memory", "128",
                           "--keys-file", top + "/k.keys", hd});
    ASSERT_EQ(p.rc, 0) << p.err;
    EXPECT_EQ(p.o.headless, 1);
    EXPECT_STREQ(p.o.keys, "ab<Enter>");
    EXPECT_STREQ(p.o.screenlog, "-");
    EXPECT_EQ(p.o.memorykb, 128u);
    EXPECT_EQ(std::string(p.o.keysfile), top + "/k.keys");
    EXPECT_TRUE(p.rest.empty());
}

TEST_F(HostArgsTest, HelpAndVersion) {
    parsed p = parse(cwd, {"--version"});
    // Help and version give -1, which is neither the 0 of a good parse nor EXIT_BADARGS. The text
    // goes to standard output and nothing to standard error.
    EXPECT_EQ(p.rc, -1);
    EXPECT_EQ(p.out, std::string(VX_VERSION) + " - " VX_VERSION_TEXT "\n");
    EXPECT_EQ(p.out.rfind("VORBIX 1.0", 0), 0u);
    p = parse(cwd, {"--help"});
    EXPECT_EQ(p.rc, -1);
    for (const char *w : {"--drive", "part=N", "bad=A[-B][:CODE]", "--folder", "--no-folder",
                          "--memory", "--keys-file", "--screen-log", "--headless", "--cd", "/?"})
        EXPECT_NE(p.out.find(w), std::string::npos) << w;
    EXPECT_TRUE(p.err.empty());
}

}  // namespace

TEST_F(HostArgsTest, OptionValuesWithHostPathsAreNotImages) {
    // /x and /r may name a host file; /f takes any text. None of them is a missing image.
    const std::vector<std::string> opts = {"/x" + top + "/A.INI", "/r" + top + "/B.SAV",
                                           "/f/usr/bin", "/X" + top + "/C.INI"};
    parsed p = parse(cwd, {hd, opts[0], opts[1], opts[2], opts[3]});
    ASSERT_EQ(p.rc, 0) << p.err;
    EXPECT_EQ(p.rest, opts);
}

TEST_F(HostArgsTest, KeysAndAKeysFileAreTypedInTheirOrder) {
    vxwritefile(top + "/z.keys", "Z");
    vxwritefile(top + "/x.keys", "<A-x>");
    // Both rows type Z and then Alt-X, with the two sources swapped. If one source were always
    // played first, one of the rows would leave before the Z prompt appeared, and the log would
    // lack its line.
    const std::vector<std::vector<std::string>> rows = {
        {"--keys-file", top + "/z.keys", "--keys", "<A-x>"},
        {"--keys", "Z", "--keys-file", top + "/x.keys"},
    };
    for (const auto &keys : rows) {
        SCOPED_TRACE(keys[0]);
        vxsession s;
        s.args = keys;
        s.args.push_back(hd);
        s.ini = "signon off\n";
        vxresult r = vxrun(s);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(loghas(r.log, "*Z parameters"));
        EXPECT_TRUE(loghas(r.log, "* exit VORBIX"));
    }
}

// A keys file is read up to 1 MB: a longer one, or one that never ends, is refused.
TEST_F(HostArgsTest, KeysFileIsAtMostOneMegabyte) {
    const size_t mb = 1 << 20;
    std::string keys = "<A-x>";
    // Newlines pad the file to exactly 1048576 bytes, and over.keys is one byte longer. The exit
    // key stands at the very end, so exit code 0 also proves that the last bytes of the full file
    // were read and typed.
    vxwritefile(top + "/full.keys", std::string(mb - keys.size(), '\n') + keys);
    vxwritefile(top + "/over.keys", std::string(mb + 1 - keys.size(), '\n') + keys);
    struct { std::string file; int code; const char *err; } rows[] = {
        {top + "/full.keys", 0, ""},
        {top + "/over.keys", EXIT_BADARGS, ": longer than 1 MB\n"},
        {"/dev/zero", EXIT_BADARGS, "vorbix: --keys-file /dev/zero: longer than 1 MB\n"},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.file);
        vxsession s;
        s.args = {"--keys-file", r.file, hd};
        s.ini = "signon off\n";
        s.timeout = 20;
        vxresult res = vxrun(s);
        EXPECT_EQ(res.code, r.code) << res.err;
        if (*r.err) EXPECT_NE(res.err.find(r.err), std::string::npos) << res.err;
        else EXPECT_EQ(res.err, "");
    }
}

TEST_F(HostArgsTest, ClosedStandardStreamsAreNotTheImage) {
    vxwritefile(top + "/io0/VORBIX.INI", "signon off\ni/o=0\n");
    vxwritefile(top + "/io2/VORBIX.INI", "signon off\n");
    const std::string before = vxreadfile(fl);
    struct { const char *ini, *keys, *closed; int code; } rows[] = {
        {"io0", "Z<A-x>", ">&-", 0},            // standard output: what mode 0 writes
        {"io2", "", "2>&-", 4},                 // standard error: "input ended"
        {"io0", "Z", "<&- >&- 2>&-", 4},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.closed);
        // INIT chooses the directory whose VORBIX.INI is read, and so whether the run has i/o=0.
        // The redirection comes last, so the shell closes the streams before the program starts.
        std::string cmd = "cd " + cwd + " && INIT=" + top + "/" + r.ini + " " VX_BINARY " --headless --no-folder"
                          " --keys '" + r.keys + "' floppy.img " + r.closed;
        EXPECT_EQ(vxsh(cmd), r.code);
        EXPECT_TRUE(vxreadfile(fl) == before) << "the image was written to";
    }
}
