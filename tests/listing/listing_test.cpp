// The file listing: names in 13 columns, the DOS directory with its pause, sizes and
// free space, the indexed files, their count, and the change of directory.
#include "support/session.h"
#include "config/settings.h"
#include "console/console.h"
#include "listing/listing.h"
#include <cstdarg>

namespace {

std::string out;

int capprint(const char *fmt, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    out += buf;
    return n;
}

int capputc(int c)
{
    out += (char)c;
    return c;
}

struct namecase {
    const char *name;
    const char *shown;
};

const namecase namecases[] = {
    {"README", " README      "},
    {"COMMAND.COM", " COMMAND .COM"},
    {".", "             "},
    {"..", "         ..  "},
    {"A.B", " A       .B  "},
    {"NAME.", " NAME        "},
    {"LONGNAME.TOOLONG", " LONGNAME.TOO"},
};

TEST(Listing, PrintNameInThirteenColumns)
{
    cprint = capprint;
    cputc = capputc;
    for (const namecase &c : namecases) {
        out.clear();
        printname(c.name);
        EXPECT_EQ(out, c.shown) << c.name;
    }
}

vxresult session(const std::string &img, const std::string &keys, const std::string &opt = "")
{
    vxsession s;
    s.args = {img};
    if (!opt.empty()) s.args.push_back(opt);
    s.keys = keys;
    s.ini = "signon off\n";
    return vxrun(s);
}

// A FAT16 drive with a label, a long name, a directory of 59 files and one of
// 10,000,000 bytes (61 entries with . and ..), and an empty directory.
std::string listimage(const std::string &dir)
{
    std::string img = vxmkfat(dir, "l.img", 16 << 20, "-F 16 -n LISTING");
    EXPECT_EQ(vxsh("cd '" + dir + "' && export MTOOLS_SKIP_CHECK=1 I=l.img && "
                   "mmd -i $I ::MANY ::EMPTY && mkdir m && "
                   "for i in $(seq 1 59); do echo $i > m/F$i; done && mcopy -i $I m/* ::MANY/ && "
                   "echo hello > h && mcopy -i $I h '::a long name.txt' && "
                   "truncate -s 10000000 big && mcopy -i $I big ::MANY/BIG.DAT"), 0);
    return img;
}

// The bytes mtools finds free on an image.
std::string freebytes(const std::string &img)
{
    std::string o = vxshout("MTOOLS_SKIP_CHECK=1 mdir -i '" + img + "' :: | grep 'bytes free'");
    std::string n;
    for (char c : o) {
        if (c >= '0' && c <= '9') n += c;
        else if (c == 'b') break;
    }
    return n;
}

TEST(ListingSession, DirectoryOfTheRoot)
{
    std::string dir = vxtempdir(), img = listimage(dir);
    std::string listing = " Current Directory: C:\\\n"
        "\n"
        " LISTING         <VOL>    MANY            <DIR>    EMPTY           <DIR>\n"
        " ALONGN~1.TXT        6\n"
        " file space 6, disk space " + freebytes(img);
    vxresult r = session(img, "<F1>");
    EXPECT_TRUE(logcontains(r.log, "(00000)*" + listing));
    // "files" switched on builds nothing: with no index to ask, DOS lists the directory
    r = session(img, "<A-f><F1>");
    EXPECT_TRUE(loghas(r.log, listing)) << r.log;
    EXPECT_FALSE(loghas(r.log, "no files"));
}

TEST(ListingSession, SixtyOneEntriesPauseOnceAndABigSizePushesItsLine)
{
    std::string dir = vxtempdir(), img = listimage(dir);
    vxresult r = session(img, "<F4>many<Enter><F1>x");
    EXPECT_TRUE(loghas(r.log, "(00000)*directory many\n(00000)* Current Directory: C:\\MANY\n"));
    // the 61st entry comes after the pause; eight digits take one more column than seven
    EXPECT_TRUE(loghas(r.log, "\n F9                  2    BIG     .DAT  10000000\n"
                              " file space 10000168, disk space"));
    // the key after the pause is taken by it, not by the prompt
    EXPECT_FALSE(loghas(r.log, "*x"));
    EXPECT_EQ(r.code, 4);
}

TEST(ListingSession, EmptyDirectoryAndChanges)
{
    std::string dir = vxtempdir(), img = listimage(dir);
    vxresult r = session(img, "<F4>nope<Enter><F4>empty<Enter><F1><F4>\\<Enter><F1>");
    EXPECT_TRUE(loghas(r.log, "(00000)*directory nope not found\n"));
    EXPECT_TRUE(loghas(r.log, "* Current Directory: C:\\EMPTY\n\n"
                              "                 <DIR>            ..      <DIR>\n"
                              " file space 0, disk space"));
    EXPECT_TRUE(loghas(r.log, "(00000)*directory \\\n(00000)* Current Directory: C:\\\n"));
    r = session(img, "<A-d><F4><Esc><F4><Enter>");
    EXPECT_TRUE(loghas(r.log, "display:OFF\n(00000)*cd\n(00000)*cd\n"));
}

TEST(ListingSession, NoFiles)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "e.img", 1474560);
    vxresult r = session(img, "<F1>");
    EXPECT_TRUE(loghas(r.log, "(00000)* Current Directory: A:\\\n\nno files\n file space 0, "
                              "disk space 1457664\n"));
    // with "files" on and nothing indexed, F1 and F2 say so; F3 counts the root alone
    r = session(img, "<F1><F2><F3>", "+f");
    EXPECT_TRUE(loghas(r.log, "* no files\n(00000)* no files\n(00000)* 0 Files, 1 Directories"));
}

TEST(ListingSession, IndexedFilesAndTheirCount)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "c.img", 1474560);
    ASSERT_EQ(vxsh("cd '" + dir + "' && export MTOOLS_SKIP_CHECK=1 I=c.img && echo 1 > x && "
                   "mcopy -i $I x ::ONE.TXT && mcopy -i $I x ::TWO.TXT && mmd -i $I ::SUB && "
                   "mcopy -i $I x ::SUB/THREE.TXT"), 0);
    vxresult r = session(img, "<F3><F2>", "+f");
    EXPECT_TRUE(logcontains(r.log, "(00000)\u263c 4 Files, 2 Directories\n(00000)\u263c\n"
                                   "\\ONE.TXT\n\\TWO.TXT\n\\SUB\n\\SUB\\THREE.TXT\n(00000)\u263c"));
    r = session(img, "<F3><F2>");                       // "files" off: nothing
    EXPECT_TRUE(logcontains(r.log, "(00000)*\n(00000)*\n(00000)*"));
    // Esc while the list runs ends it after the line it was typed at
    r = session(img, "<F2><busy><Esc>", "+f");
    EXPECT_TRUE(logcontains(r.log, "(00000)\u263c\n\\ONE.TXT\n(00000)\u263c"));
}

} // namespace
