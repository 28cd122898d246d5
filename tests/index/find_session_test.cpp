// Find on the drive in whole sessions, on a floppy with planted texts: each row is a key
// script, the sector the session ends on, and lines or texts that must or must not
// appear. Then the start-up find (/f) with "files" off and on.
#include "support/session.h"

#include <algorithm>

namespace {

const unsigned SS = 512;

// A 1.44 MB floppy (start position: the root at 19; data from 33, all zeros) with texts
// planted where the search must meet them.
const std::string &floppy()
{
    static std::string img = [] {
        std::string d = vxtempdir(), path = vxmkfat(d, "f.img", 1474560);
        vxpatch(path, 99 * SS + 508, "SPANNING");        // sectors 99 and 100
        vxpatch(path, 120 * SS + 504, "ENDSHERE");       // ends at the last byte of 120
        vxpatch(path, 130 * SS, "ATZERO");               // byte 0 of 130
        vxpatch(path, 150 * SS + 10, "XBOOTX");
        vxpatch(path, 160 * SS + 20, "Q\xC9Q");
        vxpatch(path, 170 * SS + 30, std::string("Z\0\0\0Z", 5));
        vxpatch(path, 97 * SS + 508, "ABCD");            // ABCD, sector 98, EFGH
        vxpatch(path, 99 * SS, "EFGH");
        vxpatch(path, 2879 * SS + 508, "LAST");          // the drive's last bytes
        return path;
    }();
    return img;
}

int count(const std::vector<std::string> &lines, const std::string &text)
{
    return (int)std::count_if(lines.begin(), lines.end(),
                              [&](const std::string &l) { return l.find(text) != std::string::npos; });
}

struct findrow {
    const char *what;
    const char *keys;           // typed after the start; <A-x> is added
    long sector;                // the last status line
    const char *line;           // a whole line of the log, or null
    const char *has;            // text in the log, or null
    const char *hasnot;         // text not in the log, or null
    int founds = -1;            // lines with "found at" (-1: not checked)
    const char *bad = nullptr;  // bad= range of the drive
    const char *ini = "";
};

const findrow findrows[] = {
    // what / keys / sector / line / has / has not
    {"a text across two sectors is reported where it begins", "fSPANNING<Enter>", 99,
     "found at 508", nullptr, nullptr, 1},
    {"a text ending at a sector's last byte is in that sector", "fENDSHERE<Enter>", 120,
     "found at 504", nullptr, nullptr, 1},
    {"a text at byte 0 of a later sector", "fATZERO<Enter>", 130, "found at 0", nullptr,
     nullptr, 1},
    {"three escaped zero bytes", "f\\x00\\x00\\x00<Enter>", 20, "found at 0", nullptr, nullptr, 1},
    {"zero bytes inside a text", "fZ\\x00\\x00\\x00Z<Enter>", 170, "found at 30", nullptr,
     nullptr, 1},
    {"ignoring case, Boot finds BOOT", "\\xBootx<Enter>", 150, "found at 10", nullptr, nullptr, 1},
    {"exactly, Boot does not find BOOT", "fxBootx<Enter>", 19, "(00000)*f find xBootx  not found",
     nullptr, nullptr, 0},
    {"ignoring case, a byte above 0x7F finds only itself", "\\q\\xc9q<Enter>", 160,
     "found at 20", nullptr, nullptr, 1},
    {"ignoring case, a byte above 0x7F is not a letter", "\\q\\xe9q<Enter>", 19, nullptr,
     "  not found", nullptr, 0},
    {"Enter alone at the first find does nothing", "f<Enter>", 19, "(00000)*f find", nullptr,
     "not found", 0},
    {"Enter alone later repeats the text, shown again", "fATZERO<Enter>f<Enter>", 130,
     "(00000)*f find ATZERO", nullptr, nullptr, 2},
    {"Esc does nothing, even after a text", "fATZERO<Enter>f<Esc>", 130, "(00000)*f find",
     nullptr, nullptr, 1},
    {"display off: no mark, no counter, no words", "fATZERO<Enter>", 130, "(00000)*fATZERO",
     "found at 0", " find", 1, nullptr, "display off\n"},
    {"radix 16: the offset in hex", "fSPANNING<Enter>", 99, "found at 1FC", nullptr, nullptr, 1,
     nullptr, "radix 16\n"},
    // Sectors 19 and 20 fail: the search reads 20 first and 19 last, each once, and ends
    // where it began (the refresh of 19 fails once more after the search).
    {"no match: every sector read once, back at the start", "fNOSUCH<Enter>", 19,
     "(00000)*f find NOSUCH Data Error (CRC) Data Error (CRC)  not found Data Error (C\nRC)",
     nullptr, nullptr, 0, "19-20"},
    {"a busy key stops the search on the last sector read", "fNOSUCH<Enter><busy>x", 20,
     "(00000)*f find NOSUCH", nullptr, "not found", 0},
    {"Drive Not Ready asks; yes goes on", "fATZERO<Enter>y", 130,
     "(00000)*f find ATZERO Drive Not Ready continue?", "found at 0", nullptr, 1, "100-100:2"},
    {"Drive Not Ready asks; no stops on the failed sector", "fATZERO<Enter>n", 100, nullptr,
     "(00000)*f find ATZERO Drive Not Ready continue? No Drive Not Ready", nullptr, 0,
     "100-100:2"},
    // ABCD ends sector 97 and EFGH begins 99: an unread sector between them joins nothing.
    {"nothing is compared across a sector that failed", "fABCDEFGH<Enter>", 19,
     "(00000)*f find ABCDEFGH Data Error (CRC)  not found", nullptr, nullptr, 0, "98-98"},
    // LAST ends the drive and the boot sector begins EB 3C 90: the image holds no
    // LAST\xEB, and the wrap from the last sector to sector 0 joins nothing.
    {"nothing is joined across the drive's end", "fLAST\\xeb<Enter>", 19, nullptr,
     "  not found", "found at", 0},
    {"after the wrap sector 0 is searched whole", "fmkfs.fat<Enter>", 0, "found at 3", nullptr,
     nullptr, 1},
    {"F with an empty file buffer does nothing", "F", 19, "(00000)*F", nullptr, nullptr, 0},
};

TEST(FindSession, Table)
{
    for (const findrow &c : findrows) {
        SCOPED_TRACE(c.what);
        vxsession s;
        if (c.bad)
            s.args = {"--drive", "A:=" + floppy() + ",bad=" + c.bad, "/@"};
        else
            s.args = {floppy(), "/@"};
        s.keys = std::string(c.keys) + "<A-x>";
        s.ini = c.ini;
        vxresult r = vxrun(s);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(vxlastsector(r.log), c.sector) << r.log;
        if (c.line) {
            if (c.line) {
            EXPECT_TRUE(logcontains(r.log, c.line));
        }
        }
        if (c.has) {
            EXPECT_TRUE(loghas(r.log, c.has));
        }
        if (c.hasnot) {
            EXPECT_FALSE(loghas(r.log, c.hasnot));
        }
        if (c.founds >= 0) {
            EXPECT_EQ(count(r.lines, "found at"), c.founds) << r.log;
        }
    }
}

// /f at start-up searches from the root directory and shows the first hit; "files" on
// builds the index before the search (+f first), or after it (/f first, then +f).
struct startrow {
    const char *what;
    std::vector<std::string> opts;
    const char *ini;
    long sector;
    const char *line;
};

const startrow startrows[] = {
    {"files off", {"/fATZERO"}, "", 130, "find ATZERO found at 0"},
    {"files on, index first", {"+f", "/fATZERO"}, "verify off\n", 130, "find ATZERO found at 0"},
    // the index built after the search clears its progress line, the find's line with it
    {"files on, index after", {"/fATZERO", "+f"}, "", 130, nullptr},
    {"escapes and case", {"/fZ\\x00\\x00\\x00Z"}, "", 170, "find Z\\x00\\x00\\x00Z found at 30"},
    {"no match", {"/fNOSUCH"}, "", 19, "find NOSUCH  not found"},
};

TEST(FindSession, AtStart)
{
    for (const startrow &c : startrows) {
        SCOPED_TRACE(c.what);
        vxsession s;
        s.args = {floppy()};
        s.args.insert(s.args.end(), c.opts.begin(), c.opts.end());
        s.keys = "<A-x>";
        s.ini = c.ini;
        vxresult r = vxrun(s);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(vxlastsector(r.log), c.sector) << r.log;
        if (c.line) {
            EXPECT_TRUE(logcontains(r.log, c.line));
        }
        // the banner and subtitle only, no statistics and no help line
        EXPECT_TRUE(logcontains(r.log, std::string(37, ' ') + "VORBIX"));
        EXPECT_FALSE(loghas(r.log, "'/' for help"));
        EXPECT_FALSE(loghas(r.log, "Current Drive:"));
    }
}

// The text found last is kept: after the start-up find, Enter alone repeats it.
TEST(FindSession, StartTextIsKept)
{
    vxsession s;
    s.args = {floppy(), "/fATZERO"};
    s.keys = "f<Enter><A-x>";
    vxresult r = vxrun(s);
    EXPECT_TRUE(logcontains(r.log, "(00000)*f find ATZERO"));
    EXPECT_EQ(count(r.lines, "found at 0"), 2) << r.log;
}

}  // namespace
