// Folder drives and host paths: file services, DOS's 8.3 view of host names, searches,
// current directories, and confinement to the mounted folder.
#include "platform/dos.h"
#include "platform/dos/files.h"
#include "platform/machine.h"
#include "support/images.h"
#include "support/session.h"
#include "support/machine.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The tests lay out files and links in a host folder, mount it as drive C: and compare what the
// DOS calls report with what the host file system holds. SetUp makes the names used by nearly
// every test: some DOS can show, some it can't, and links leading inside, outside and nowhere.
// Content is read through slurp and directories through listing; a test that changes the folder
// does so with put or direct host calls, and the drive must show the change without being mounted
// again.
struct FolderTest : vxmachine {
    std::string outside;
    void SetUp() override {
        vxmachine::SetUp();
        dir = vxtempdir() + "/c";
        outside = vxtempdir();
        ASSERT_EQ(run("mkdir -p " + dir + "/sub/deeper " + dir + "/Mixed"), 0);
        put("readme.txt", "lower-case host name");
        // The length is given because the data starts with a zero byte; without it the string
        // would end there and be empty. The 0x1A in the middle checks that a read does not stop at
        // DOS's text end mark.
        put("DATA.BIN", std::string("\x00\x01\x02\x1a\r\n", 6));
        put("CMakeLists.txt", "not an 8.3 name");
        put(".hidden", "dot file");
        put("a.b.c", "two dots");
        put("LONGNAME1.TXT", "nine characters");
        put("page.html", "four-character extension");
        put("sp ace.txt", "a blank");
        put("sub/inner.txt", "inside sub");
        put("sub/deeper/x.dat", "deep");
        vxwritefile(outside + "/secret.txt", "outside the folder");
        // A link to a directory outside the mount. The next one leads to a file outside, insub and
        // rel.txt stay inside, one by absolute and one by relative target, and dangle.txt leads to
        // nothing.
        ASSERT_EQ(symlink(outside.c_str(), (dir + "/out").c_str()), 0);
        ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), (dir + "/pw.txt").c_str()), 0);
        ASSERT_EQ(symlink((dir + "/sub").c_str(), (dir + "/insub").c_str()), 0);
        ASSERT_EQ(symlink("readme.txt", (dir + "/rel.txt").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", (dir + "/dangle.txt").c_str()), 0);
        // Opening a pipe for reading blocks until a writer comes, so a drive that really opened
        // this one would hang the test instead of failing it.
        ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
        ASSERT_EQ(drive_mount_folder('C', dir.c_str(), err, sizeof err), 0) << err;
        // Drives count from 0 here, so 2 is C:, and paths without a drive letter in the tests go
        // to the mounted folder. dos_getcwd counts from 1 instead, with 0 for the current drive.
        dos_setdrive(2);
    }
    void put(const std::string &name, const std::string &data) { vxwritefile(dir + "/" + name, data); }

    // Puts the result of the open in *rc and returns the content. A failed open and an empty file
    // both give "", so *rc is what tells them apart.
    std::string slurp(const char *path, int *rc) {
        int h;
        *rc = dos_open(path, OPEN_READ, &h);
        if (*rc) return "";
        std::string s;
        // Kept small so that ordinary files take several reads: the 20 bytes of readme.txt come as
        // 7, 7 and 6, and the read that gives 0 bytes ends the loop.
        uint8_t buf[7];
        uint16_t n;
        while (dos_read(h, buf, sizeof buf, &n) == 0 && n) s.append((char *)buf, n);
        dos_close(h);
        return s;
    }
};

// Names a search gives, in order, with "/" after directories.
std::string listing(const char *pattern, uint16_t attr, int *first = nullptr) {
    uint8_t dta[DTA_LEN];
    dos_setdta(dta);
    std::string out;
    int rc = dos_findfirst(pattern, attr);
    // Lets the caller tell an empty result apart by its cause: no match, no such directory or no
    // such drive.
    if (first) *first = rc;
    while (rc == 0) {
        if (!out.empty()) out += ' ';
        out += (char *)dta + DTA_NAME;
        if (dta[DTA_ATTR] & 0x10) out += '/';
        rc = dos_findnext();
    }
    // Once a name has been found, the search may only end with "no more files". With nothing found
    // the code varies, and the caller checks it through first.
    if (!out.empty()) {
        EXPECT_EQ(rc, DOSERR_NOMORE);
    }
    // DOS keeps the pointer, not a copy, so it must be dropped before the local buffer goes away.
    dos_setdta(nullptr);
    return out;
}

TEST_F(FolderTest, CreateWriteReadBackDelete) {
    int h;
    ASSERT_EQ(dos_create("C:\\NEW.BIN", 0, &h), 0);
    uint16_t n;
    ASSERT_EQ(dos_write(h, "hello, world", 12, &n), 0);
    EXPECT_EQ(n, 12);
    uint32_t pos;
    // Writing at 7 turns "hello, world" into "hello, DOSld". The length stays 12, which the seek
    // to the end confirms, and the empty write at 10 then cuts off "ld".
    ASSERT_EQ(dos_seek(h, SEEK_FROMSTART, 7, &pos), 0);
    ASSERT_EQ(dos_write(h, "DOS", 3, &n), 0);
    ASSERT_EQ(dos_seek(h, SEEK_FROMEND, 0, &pos), 0);
    EXPECT_EQ(pos, 12u);
    ASSERT_EQ(dos_seek(h, SEEK_FROMSTART, 10, &pos), 0);
    ASSERT_EQ(dos_write(h, "", 0, &n), 0);              // a write of nothing truncates
    ASSERT_EQ(dos_close(h), 0);
    EXPECT_EQ(vxreadfile(dir + "/NEW.BIN"), "hello, DOS");
    int rc;
    EXPECT_EQ(slurp("new.bin", &rc), "hello, DOS");
    uint16_t attr;
    ASSERT_EQ(dos_getattr("C:NEW.BIN", &attr), 0);
    EXPECT_EQ(attr, 0x20);
    // Creating an existing name (in another case on the host) empties that file.
    ASSERT_EQ(dos_create("README.TXT", 0, &h), 0);
    dos_close(h);
    EXPECT_EQ(vxreadfile(dir + "/readme.txt"), "");
    // The upper-case name must not exist on the host, which shows that the existing file was
    // emptied and no second one made beside it.
    EXPECT_NE(access((dir + "/README.TXT").c_str(), F_OK), 0);
    ASSERT_EQ(dos_delete("C:\\new.bin"), 0);
    EXPECT_EQ(dos_getattr("NEW.BIN", &attr), DOSERR_NOFILE);
    EXPECT_EQ(dos_delete("NEW.BIN"), DOSERR_NOFILE);
    // Deleting a link takes the link, not the file it leads to.
    ASSERT_EQ(dos_delete("REL.TXT"), 0);
    EXPECT_EQ(dos_getattr("REL.TXT", &attr), DOSERR_NOFILE);
    EXPECT_EQ(dos_getattr("README.TXT", &attr), 0);
    EXPECT_EQ(access((dir + "/readme.txt").c_str(), F_OK), 0);
    // The mode of the handle is kept.
    ASSERT_EQ(dos_open("DATA.BIN", OPEN_READ, &h), 0);
    EXPECT_EQ(dos_write(h, "x", 1, &n), DOSERR_ACCESS);
    dos_close(h);
    EXPECT_EQ(slurp("DATA.BIN", &rc), std::string("\x00\x01\x02\x1a\r\n", 6));
}

TEST_F(FolderTest, HostNamesAsDosSeesThem) {
    struct row { const char *path; int rc; };
    // A missing or unusable last name gives DOSERR_NOFILE, while a missing directory, or a file
    // used as one, gives DOSERR_NOPATH. Names too long for 8.3 are not shortened: neither
    // CMAKELIS.TXT nor the full CMakeLists.txt opens.
    const row rows[] = {
        {"README.TXT", 0}, {"readme.txt", 0}, {"ReadMe.Txt", 0}, {"C:/sub/INNER.TXT", 0},
        {"\\SUB\\DEEPER\\X.DAT", 0}, {"rel.txt", 0},          // a link inside the folder
        {"CMAKELIS.TXT", DOSERR_NOFILE}, {"CMakeLists.txt", DOSERR_NOFILE},
        {"LONGNAME.TXT", DOSERR_NOFILE}, {"PAGE.HTM", DOSERR_NOFILE},
        {"A.B", DOSERR_NOFILE}, {"pipe", DOSERR_NOFILE}, {"dangle.txt", DOSERR_NOFILE},
        {"NOSUCH\\INNER.TXT", DOSERR_NOPATH}, {"README.TXT\\X", DOSERR_NOPATH},
        {"Q:\\README.TXT", DOSERR_DRIVE}, {"SUB", DOSERR_ACCESS}, {"a*.txt", DOSERR_NOFILE},
    };
    for (const row &r : rows) {
        int rc;
        slurp(r.path, &rc);
        EXPECT_EQ(rc, r.rc) << r.path;
    }
    int rc;
    EXPECT_EQ(slurp("readme.txt", &rc), "lower-case host name");
    // The names that don't fit 8.3, the dot file, the pipe and the links that dangle or lead out
    // are all missing. The root also has no "." and ".." entries, unlike SUB in the next test.
    EXPECT_EQ(listing("*.*", 0x10), "DATA.BIN MIXED/ README.TXT REL.TXT SUB/ INSUB/");
    // Two host names that differ only in case: DOS sees one file, the first by name.
    put("Readme.TXT", "other case");
    EXPECT_EQ(listing("READ*.*", 0), "README.TXT");
    // "Readme.TXT" comes before "readme.txt" because R (0x52) sorts below r (0x72), so the newer
    // file is the one opened and the older one is hidden.
    EXPECT_EQ(slurp("README.TXT", &rc), "other case");
}

TEST_F(FolderTest, SearchPatternsAndAttributes) {
    put("sub/b.txt", "b");
    put("sub/noext", "n");
    ASSERT_EQ(chmod((dir + "/sub/b.txt").c_str(), 0444), 0);
    struct row { const char *pattern; uint16_t attr; const char *names; int first; };
    // Plain files match even with attribute 0, 0x10 adds directories to them, and 0x08 alone asks
    // for the volume label. A pattern that matches nothing gives DOSERR_NOMORE, but a missing
    // directory or drive is reported as such.
    const row rows[] = {
        {"SUB\\*.*", 0x00, "B.TXT INNER.TXT NOEXT", 0},
        {"SUB\\*.*", 0x10, "./ ../ B.TXT DEEPER/ INNER.TXT NOEXT", 0},
        {"SUB\\*", 0x10, "./ ../ DEEPER/ NOEXT", 0},          // "*" has no extension
        {"SUB\\*.TXT", 0x16, "B.TXT INNER.TXT", 0},
        {"SUB\\?.TXT", 0x00, "B.TXT", 0},
        {"SUB\\IN???.*", 0x00, "INNER.TXT", 0},
        {"SUB\\I*R.TXT", 0x00, "INNER.TXT", 0},               // after * the field is all ?
        {"C:\\SUB\\DEEPER\\*.DAT", 0x00, "X.DAT", 0},
        {"SUB\\*.*", 0x08, "", DOSERR_NOMORE},                 // a folder has no label
        {"SUB\\Z*.*", 0x00, "", DOSERR_NOMORE},
        {"NOSUCH\\*.*", 0x00, "", DOSERR_NOPATH},
        {"Q:*.*", 0x00, "", DOSERR_DRIVE},
    };
    for (const row &r : rows) {
        int first;
        EXPECT_EQ(listing(r.pattern, r.attr, &first), r.names) << r.pattern;
        EXPECT_EQ(first, r.first) << r.pattern;
    }
    // The DTA as DOS lays it out: attribute, size, name.
    uint8_t dta[DTA_LEN];
    dos_setdta(dta);
    EXPECT_EQ(dos_getdta(), dta);
    ASSERT_EQ(dos_findfirst("SUB\\B.TXT", 0), 0);
    // 0x20 is the archive bit and 0x01 the read-only bit, the latter from the chmod to 0444 above.
    EXPECT_EQ(dta[DTA_ATTR], 0x21);
    EXPECT_EQ(dta[DTA_SIZE], 1);
    EXPECT_STREQ((char *)dta + DTA_NAME, "B.TXT");
    // The date is a little-endian word with the years since 1980 in its top seven bits, so a file
    // made in 2020 gives 40.
    uint16_t date = uint16_t(dta[DTA_DATE] | dta[DTA_DATE + 1] << 8);
    EXPECT_GE(date >> 9, 2020 - 1980);
    // Two searches at once, each in its own DTA.
    uint8_t other[DTA_LEN];
    ASSERT_EQ(dos_findfirst("SUB\\*.*", 0), 0);
    dos_setdta(other);
    ASSERT_EQ(dos_findfirst("*.BIN", 0), 0);
    EXPECT_STREQ((char *)other + DTA_NAME, "DATA.BIN");
    EXPECT_EQ(dos_findnext(), DOSERR_NOMORE);
    // Going back to the first DTA is enough to resume its search. The state lives in the buffer,
    // so the other search running to its end must not have moved this one past B.TXT.
    dos_setdta(dta);
    EXPECT_STREQ((char *)dta + DTA_NAME, "B.TXT");
    ASSERT_EQ(dos_findnext(), 0);
    EXPECT_STREQ((char *)dta + DTA_NAME, "INNER.TXT");
    dos_setdta(nullptr);
    // Read-only files refuse writing and deleting.
    int h;
    EXPECT_EQ(dos_open("SUB\\B.TXT", OPEN_RDWR, &h), DOSERR_ACCESS);
    EXPECT_EQ(dos_delete("SUB\\B.TXT"), DOSERR_ACCESS);
    EXPECT_EQ(dos_create("SUB\\B.TXT", 0, &h), DOSERR_ACCESS);
}

TEST_F(FolderTest, FcbSearchInTheCurrentDirectory) {
    // An FCB holds no path, so the search can only look in the current directory. That is why
    // README.TXT, which lies in the root, is not found below.
    ASSERT_EQ(dos_chdir("SUB"), 0);
    uint8_t dta[64];
    dos_setdta(dta);
    struct row { const char *name; uint8_t attr; int rc; const char *found; };
    const row rows[] = {
        {"INNER   TXT", 0x3F, 0, "INNER   TXT"},
        {"inner   txt", 0x3F, 0, "INNER   TXT"},
        {"DEEPER     ", 0x3F, 0, "DEEPER     "},
        {"DEEPER     ", 0x00, 0xFF, ""},                       // directories need 0x10
        {"I????   TXT", 0x00, 0, "INNER   TXT"},
        {"README  TXT", 0x3F, 0xFF, ""},                       // not in SUB
    };
    for (const row &r : rows) {
        // An extended FCB: 0xFF marks it, the search attribute is at offset 6, the drive at 7 (0
        // for the current one) and the blank-padded 11-character name at 8.
        uint8_t fcb[44] = {0xFF, 0, 0, 0, 0, 0, r.attr, 0};
        memcpy(fcb + 8, r.name, 11);
        // Overwrites what the previous row left, so that an old result can't pass for a new one.
        memset(dta, 0xAA, sizeof dta);
        EXPECT_EQ(dos_fcbfindfirst(fcb), r.rc) << r.name;
        if (r.rc) continue;
        EXPECT_EQ(dta[0], 0xFF);
        EXPECT_EQ(dta[7], 3);                                  // C:
        EXPECT_EQ(std::string((char *)dta + 8, 11), r.found);
    }
    dos_setdta(nullptr);
}

TEST_F(FolderTest, ConfinedToTheFolder) {
    struct row { const char *path; int rc; };
    // Extra ".." steps stop at the root: SUB\..\..\SUB\INNER.TXT goes to SUB, back to the root,
    // stays there, then enters SUB again. A link leading out counts as missing, so it gives NOPATH
    // as a directory and NOFILE as a file.
    const row rows[] = {
        {"..\\..\\..\\README.TXT", 0},                         // .. above the root stays there
        {"C:\\..\\README.TXT", 0},
        {"SUB\\..\\..\\SUB\\INNER.TXT", 0},
        {"INSUB\\INNER.TXT", 0},                               // a link that stays inside
        {"OUT\\SECRET.TXT", DOSERR_NOPATH},                    // a link that leads out
        {"PW.TXT", DOSERR_NOFILE},
        {"\\..\\" , DOSERR_ACCESS},
    };
    for (const row &r : rows) {
        int rc;
        slurp(r.path, &rc);
        EXPECT_EQ(rc, r.rc) << r.path;
    }
    int h;
    // Names that would leave the folder are no DOS names at all.
    EXPECT_NE(dos_create("OUT\\NEW.TXT", 0, &h), 0);
    // DOS does not see the link pw.txt, so PW.TXT is a new file beside it.
    ASSERT_EQ(dos_create("PW.TXT", 0, &h), 0);
    uint16_t n;
    EXPECT_EQ(dos_write(h, "new", 3, &n), 0);
    dos_close(h);
    // Had the create followed the link, the secret file would now hold "new".
    EXPECT_EQ(vxreadfile(outside + "/secret.txt"), "outside the folder");
    EXPECT_EQ(dos_delete("PW.TXT"), 0);
    // The first delete took the new file. What is left is the link, which DOS can't see, so the
    // second finds nothing; lstat then looks at the link itself to show that it survived.
    EXPECT_EQ(dos_delete("PW.TXT"), DOSERR_NOFILE);
    struct stat st;
    EXPECT_EQ(lstat((dir + "/pw.txt").c_str(), &st), 0);
    EXPECT_EQ(dos_chdir("OUT"), DOSERR_NOPATH);
    EXPECT_EQ(dos_chdir("..\\.."), 0);
    char cwd[64];
    ASSERT_EQ(dos_getcwd(0, cwd), 0);
    EXPECT_STREQ(cwd, "");
    EXPECT_EQ(listing("OUT\\*.*", 0x10), "");
}

TEST_F(FolderTest, CurrentDirectoryPerDrive) {
    std::string d2 = vxtempdir() + "/d";
    ASSERT_EQ(run("mkdir -p " + d2 + "/one/two"), 0);
    vxwritefile(d2 + "/one/two/f.txt", "on D");
    ASSERT_EQ(drive_mount_folder('D', d2.c_str(), err, sizeof err), 0) << err;
    char cwd[64];
    struct row { const char *chdir; int rc; int drive; const char *cwd; };
    // The rows depend on their order, as each starts from the directory the one before left. Drive
    // 3 is C: and 4 is D:. A change on D: leaves C: alone, and a failed change leaves the
    // directory as it was.
    const row rows[] = {
        {"SUB", 0, 3, "SUB"},
        {"DEEPER", 0, 3, "SUB\\DEEPER"},
        {".", 0, 3, "SUB\\DEEPER"},
        {"..", 0, 3, "SUB"},
        {"D:ONE\\TWO", 0, 4, "ONE\\TWO"},
        {"D:..", 0, 4, "ONE"},
        {"\\", 0, 3, ""},
        {"/sub/deeper/", 0, 3, "SUB\\DEEPER"},                 // not a host path here
        {"NOSUCH", DOSERR_NOPATH, 3, "SUB\\DEEPER"},
        {"\\README.TXT", DOSERR_NOPATH, 3, "SUB\\DEEPER"},
        {"Q:\\", DOSERR_DRIVE, 3, "SUB\\DEEPER"},
        {"", DOSERR_NOPATH, 3, "SUB\\DEEPER"},
    };
    for (const row &r : rows) {
        EXPECT_EQ(dos_chdir(r.chdir), r.rc) << r.chdir;
        ASSERT_EQ(dos_getcwd(r.drive, cwd), 0);
        EXPECT_STREQ(cwd, r.cwd) << r.chdir;
    }
    // Counting from 1 for A:, 17 is Q:, which is not mounted.
    EXPECT_EQ(dos_getcwd(17, cwd), DOSERR_DRIVE);
    int rc;
    // D: is still in ONE, so this finds \ONE\TWO\F.TXT. The next line has no drive letter and
    // reads from SUB\DEEPER on C:, as changing directory on D: did not make it the current drive.
    EXPECT_EQ(slurp("D:TWO\\F.TXT", &rc), "on D");
    EXPECT_EQ(slurp("X.DAT", &rc), "deep");
    // A current directory deeper than 63 characters is refused.
    std::string deep = dir;
    // Each name has 8 characters. Seven of them with six backslashes make 62, which fits; the
    // eighth would make 71.
    for (int i = 0; i < 8; i++) deep += "/dirname" + std::to_string(i);
    ASSERT_EQ(run("mkdir -p " + deep), 0);
    EXPECT_EQ(dos_chdir("\\DIRNAME0\\DIRNAME1\\DIRNAME2\\DIRNAME3\\DIRNAME4\\DIRNAME5\\DIRNAME6"), 0);
    EXPECT_EQ(dos_chdir("DIRNAME7"), DOSERR_NOPATH);
}

TEST_F(FolderTest, HostPaths) {
    std::string host = vxshorttempdir();    // the configuration directory's path fits DOS
    // A long name with a blank in it, which the folder drive would hide, is usable when given as a
    // host path.
    std::string f = host + "/Recovered File.bin";
    int h;
    ASSERT_EQ(dos_create(f.c_str(), 0, &h), 0);
    uint16_t n;
    ASSERT_EQ(dos_write(h, "abc", 3, &n), 0);
    dos_close(h);
    EXPECT_EQ(vxreadfile(f), "abc");
    // The environment belongs to the whole process, so HOME is put back further down for the tests
    // that follow.
    std::string oldhome = getenv("HOME") ? getenv("HOME") : "/";
    setenv("HOME", host.c_str(), 1);
    int rc;
    EXPECT_EQ(slurp("~/Recovered File.bin", &rc), "abc");
    uint16_t attr;
    EXPECT_EQ(dos_getattr("~/Recovered File.bin", &attr), 0);
    // Without HOME, ~ is the account's home directory, never the root of the machine.
    for (const char *unset : {(const char *)"", (const char *)nullptr}) {
        if (unset) setenv("HOME", unset, 1);
        else unsetenv("HOME");
        // If ~ were replaced by nothing, this would become /etc/passwd, which exists on the host,
        // and the call would succeed.
        EXPECT_NE(dos_getattr("~/etc/passwd", &attr), 0) << "HOME " << (unset ? "empty" : "unset");
    }
    setenv("HOME", oldhome.c_str(), 1);
    EXPECT_EQ(dos_getattr((host + "/none").c_str(), &attr), DOSERR_NOFILE);
    EXPECT_EQ(dos_create((host + "/no/such/dir.bin").c_str(), 0, &h), DOSERR_NOPATH);
    EXPECT_EQ(dos_open((host + "/none.bin").c_str(), OPEN_READ, &h), DOSERR_NOFILE);
    EXPECT_EQ(dos_open(host.c_str(), OPEN_READ, &h), DOSERR_ACCESS);   // a directory
    vxwritefile(host + "/short.txt", "s");
    EXPECT_EQ(listing((host + "/*.TXT").c_str(), 0), "SHORT.TXT");
    ASSERT_EQ(dos_delete(f.c_str()), 0);
    EXPECT_NE(access(f.c_str(), F_OK), 0);
    // The configuration directory is made for the first file created in it.
    setenv("XDG_CONFIG_HOME", (host + "/cfg").c_str(), 1);
    files_reset();
    std::string sav = std::string(dos_progpath());
    EXPECT_EQ(sav, host + "/cfg/vorbix/VORBIX.EXE");
    // Swaps EXE for SAV, giving a file next to the program's path. Neither cfg nor the directory
    // below it exists yet, so the create has to make both.
    sav.replace(sav.size() - 3, 3, "SAV");
    ASSERT_EQ(dos_create(sav.c_str(), 0, &h), 0);
    dos_close(h);
    EXPECT_EQ(access(sav.c_str(), F_OK), 0);
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(FolderTest, HandleTableErrors) {
    int h;
    uint16_t n;
    uint8_t b;
    // Three kinds of bad handle: beyond the table, negative, and within the table's 20 but not
    // open.
    EXPECT_EQ(dos_close(99), DOSERR_HANDLE);
    EXPECT_EQ(dos_read(-1, &b, 1, &n), DOSERR_HANDLE);
    EXPECT_EQ(dos_write(12, &b, 1, &n), DOSERR_HANDLE);
    std::vector<int> open;
    int rc = 0;
    while ((rc = dos_open("README.TXT", OPEN_READ, &h)) == 0) open.push_back(h);
    EXPECT_EQ(rc, DOSERR_NOHANDLES);
    EXPECT_EQ(open.size(), 15u);                    // 20 handles, five of them standard
    // Handles 0 to 4 are the standard ones, so the first file opened gets 5.
    EXPECT_EQ(open.front(), 5);
    for (int x : open) EXPECT_EQ(dos_close(x), 0);
    EXPECT_EQ(dos_close(open.front()), DOSERR_HANDLE);
    // 3 is not a valid access mode, and DOS answers with error 12, invalid access code.
    // dos_exterror must then report the same code.
    EXPECT_EQ(dos_open("README.TXT", 3, &h), 12);
    doserror e;
    dos_exterror(&e);
    EXPECT_EQ(e.code, 12);
    // files_reset closes what is open.
    ASSERT_EQ(dos_open("README.TXT", OPEN_READ, &h), 0);
    files_reset();
    EXPECT_EQ(dos_close(h), DOSERR_HANDLE);
}

} // namespace

namespace {

// A folder with more files than the search state's 16-bit slot number counts: the
// search ends after the last countable one instead of starting over for ever.
TEST(FolderBig, SearchOfAHugeFolderEnds) {
    // This test does without the fixture, so it resets DOS itself, before and after.
    dos_reset();
    std::string dir = vxtempdir();
    for (int i = 0; i < 66000; i++) {
        char n[32];
        // F and seven digits make exactly 8 characters, so each name is a valid DOS name and none
        // is left out of the count for its form.
        snprintf(n, sizeof n, "/F%07d", i);
        int fd = open((dir + n).c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0) << n;
        // Closed at once, as 66000 open files would exceed the usual limit for a process.
        close(fd);
    }
    char err[512];
    ASSERT_EQ(drive_mount_folder('D', dir.c_str(), err, sizeof err), 0) << err;
    uint8_t dta[DTA_LEN];
    dos_setdta(dta);
    long found = 0;
    int rc = dos_findfirst("D:\\*.*", 0x16);
    // The bound of 70000 lies above the number of files, so a search that starts over fails the
    // checks below instead of running for ever.
    for (; rc == 0 && found < 70000; rc = dos_findnext()) found++;
    dos_setdta(nullptr);
    EXPECT_EQ(rc, DOSERR_NOMORE);
    // The largest 16-bit number; the remaining 465 of the 66000 files are not reported.
    EXPECT_EQ(found, 65535);
    dos_reset();
}

}  // namespace
