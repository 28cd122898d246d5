// The directory-entry editor in whole sessions on the root directory of a floppy made by
// mkfs.fat and mtools: each row edits in place with Ctrl-D, ends with '.', writes the
// sector with 'w', and the image must hold the expected sector, no other sector changed,
// pass fsck.fat -n, and read back through mtools as the row says.
#include "edit/fixture.h"

using namespace edit;

namespace {

const char *const HEADER = "         File           Attr    Time       Date       Cluster      Size";

struct entryrow {
    const char *what;
    // Tab goes from field 0 through name, extension, attributes, time and date; Up and Down land
    // on field 0 of the other entry. '.' ends the editor only in field 0, hence the S-Tabs before
    // it, one for each field to go back.
    const char *keys;           // after Ctrl-D on the root directory, writing on
    const char *lines;          // consecutive lines of the screen log
    // Gets the whole root sector. Entry n starts at (n - 1) * 32, so 0 is the volume label, 32 is
    // HELLO.TXT and 64 is README.
    void (*expect)(std::string &root);
    const char *tool;           // an mtools command on the image after the write
    const char *toolsays;       // in its output
};

void same(std::string &) {}

// A field that is filled moves on by itself: AUTOEXEC leads to the extension and BAT to the
// attributes, so three S-Tabs lead back. In "hhr." the first h goes from 001 to 002; the second
// prints no line, as the expected log goes straight on to 003.
const entryrow entryrows[] = {
    {"AUTOEXEC fills the name and moves on to the extension",
     "<Down><Tab>AUTOEXECBAT<S-Tab><S-Tab><S-Tab>.",
     "002      AUTOEXEC.BAT   R___A   10:20:15   02/03/01         2         6",
     [](std::string &r) { r.replace(32, 11, "AUTOEXECBAT"); }, "mdir ::", "AUTOEXEC BAT         6"},
    {"a never-used entry: Tab and Right stay, a letter finds nothing, Ctrl-Right enters",
     "=5<Enter><Tab><Right>Z<C-Right>NEWFILESTXT<Tab>120000010205<S-Tab><S-Tab><S-Tab><S-Tab>"
     "<S-Tab>.",
     "005      NEWFILES TXT           12 00 00   01 02 05",
     [](std::string &r) {
         // Entry 5 starts at 4 * 32 = 128. Only name, time and date are typed, so its attribute,
         // cluster and size bytes must stay as they were.
         r.replace(128, 11, "NEWFILESTXT");
         put16(r, 128 + 22, 12 << 11);
         put16(r, 128 + 24, 25 << 9 | 1 << 5 | 2);
     },
     "mdir ::", "NEWFILES TXT         0 2005-01-02  12:00"},
    {"? and the space bar are refused in a name, lower case is kept",
     "<Down><Tab>?<Space>lower<S-Tab>.",
     "002      lower   .TXT   R___A   10:20:15   02/03/01         2         6",
     [](std::string &r) { r.replace(32, 5, "lower"); }, "mdir ::", "lower    TXT         6"},
    {"Backspace at the first letter of a name goes to the entry before, Left to field 0",
     "<Down><Down><Tab><BS><Tab><Left>r.",
     "003      README  .      ____A   10:20:15   02/03/01         3         6\n"
     "002      HELLO   .TXT   R___A   10:20:15   02/03/01         2         6\n"
     "003      README  .      ____A   10:20:15   02/03/01         3         6",
     same, "mdir ::", "HELLO    TXT         6 2001-02-03  10:20"},
    {"attributes: a blank clears R and A, sets H, and leaves D and a volume label alone",
     "<Tab><Tab><Tab><Space><Right><Space><Down>"
     "<Tab><Tab><Tab><Space><Right><Right><Right><Space><Right><Space><Down>"
     "<Tab><Tab><Tab><Right><Space><S-Tab><S-Tab><S-Tab>.",
     "001      VOLLBL  .       Vol    10:20:15   02/03/01         0         0\n"
     "002      HELLO   .TXT   _____   10:20:15   02/03/01         2         6\n"
     "003      README  .      _H__A   10:20:15   02/03/01         3         6",
     [](std::string &r) {
         // HELLO.TXT starts with R and A, 0x21. Space at R clears 0x01; three Rights lead past H
         // and S to D, where Space does nothing; one more leads to A, where Space clears 0x20.
         r[32 + 11] = 0x00;
         // README has only A, 0x20. One Right goes from R to H, and Space there adds 0x02.
         r[64 + 11] = 0x22;
     },
     "mattrib ::*", "  A   H      ::/README"},
    {"2 3 5 9 5 8 in the time, then the date field follows: 1 2 3 1 9 5 is 12/31/1995",
     "<Down><Tab><Tab><Tab><Tab>235958123195<Right><S-Tab><S-Tab><S-Tab><S-Tab><S-Tab>.",
     "002      HELLO   .TXT   R___A   23:59:58   12/31/95         2         6",
     [](std::string &r) {
         // The seconds have five bits: 58 is 111010 in binary, and the low five, 11010, give 26.
         // The mask keeps the sixth bit out of the minutes.
         put16(r, 32 + 22, 23 << 11 | 59 << 5 | (58 & 0x1F));
         put16(r, 32 + 24, 15 << 9 | 12 << 5 | 31);
     },
     "mdir ::", "HELLO    TXT         6 1995-12-31  23:59"},
    {"0 5 as the year is 2005, 7 9 is 2079, 8 0 is 1980",
     "<Down><Tab><Tab><Tab><Tab><Tab><Right><Right><Right><Right>05<Down><Tab><Tab><Tab><Tab>"
     "<Tab><Right><Right><Right><Right>79<Up><Up><Tab><Tab><Tab><Tab><Tab><Right><Right><Right>"
     "<Right>80<Esc><S-Tab><S-Tab><S-Tab><S-Tab><S-Tab>.",
     "003      README  .      ____A   10:20:15   02/03/79         3         6",
     [](std::string &r) {
         // The keys edit entry 2, then entry 3, then go up twice to entry 1. Four Rights lead to
         // the first digit of the year, so month 2 and day 3 stay. The stored years count from
         // 1980: 0, 25 and 99.
         put16(r, 0 + 24, 0 << 9 | 2 << 5 | 3);
         put16(r, 32 + 24, 25 << 9 | 2 << 5 | 3);
         put16(r, 64 + 24, 99 << 9 | 2 << 5 | 3);
     },
     "mdir ::", "README               6 2079-02-03  10:20"},
    {"Down on the last entry writes the header again and shows entry 001", "<Up><Down>.",
     "016       unused\n\n         File           Attr    Time       Date       Cluster      Size\n\n"
     "001      VOLLBL  .       Vol    10:20:15   02/03/01         0         0",
     same, "mdir ::", "README               6 2001-02-03  10:20"},
    {"=3 shows entry 003, =0 the same entry again", "=3<Enter>=0<Enter>.",
     "001 =3   VOLLBL  .       Vol    10:20:15   02/03/01         0         0\n"
     "003 =0   README  .      ____A   10:20:15   02/03/01         3         6\n"
     "003      README  .      ____A   10:20:15   02/03/01         3         6",
     same, "mdir ::", "README               6 2001-02-03  10:20"},
    {"a letter finds the next name starting with it, never a deleted one", "hhr.",
     "001      VOLLBL  .       Vol    10:20:15   02/03/01         0         0\n"
     "002      HELLO   .TXT   R___A   10:20:15   02/03/01         2         6\n"
     "003      README  .      ____A   10:20:15   02/03/01         3         6",
     same, "mdir ::", "HELLO    TXT         6 2001-02-03  10:20"},
};

TEST(direntedit, sessions)
{
    for (const entryrow &row : entryrows) {
        SCOPED_TRACE(row.what);
        std::string dir = vxtempdir();
        std::string img = rootfloppy(dir);
        std::string before = vxreadfile(img);
        vxresult r = editsession(img, std::string("<A-w><C-s>19<Enter><C-d>") + row.keys + "w");
        EXPECT_EQ(r.code, 4) << r.err;
        EXPECT_TRUE(logcontains(r.log, HEADER));
        EXPECT_TRUE(logcontains(r.log, row.lines));
        EXPECT_TRUE(loghas(r.log, "*w write sector"));
        // Starts from the bytes the tools put in the image, so a row states only its own changes
        // and the rest of the sector is checked too.
        std::string want = sectorof(before, ROOTSEC);
        row.expect(want);
        EXPECT_TRUE(changedonly(before, vxreadfile(img), ROOTSEC, want));
        // The second run of fsck.fat, for its output, takes place only when the check fails,
        // because gtest evaluates a streamed message only then.
        EXPECT_EQ(vxsh("fsck.fat -n '" + img + "' >/dev/null 2>&1"), 0) << vxshout("fsck.fat -n '" + img + "'");
        std::string said = mtools(img, row.tool);
        EXPECT_NE(said.find(row.toolsays), std::string::npos) << said;
    }
}

// The help text, and the editor ends only from field 0: Esc in a field stays there.
TEST(direntedit, helpandending)
{
    std::string dir = vxtempdir();
    std::string img = rootfloppy(dir);
    // The first Esc is typed in the name and '.' in the extension, so neither may end the editor.
    // The next Esc starts the extension again, two S-Tabs lead back to field 0, and only the Esc
    // there ends it.
    vxresult r = editsession(img, "<C-s>19<Enter><C-d>?<Tab><Esc><Tab>.<Esc><S-Tab><S-Tab><Esc>"
                                  "<C-s>19<Enter>");
    EXPECT_TRUE(logcontains(r.log, untab("\n\tCR/SP  next file"
                                         "\n\tBS     previous file"
                                         "\n\tTAB    next field"
                                         "\n\tSHTAB  previous field"
                                         "\n\t=n     goto file n"
                                         "\n\t'C'    goto filename"
                                         "\n\t.|ESC  exit\n\n") +
                                   // Esc in the name starts it again; "." in the
                                   // extension is a character of it
                                   "001      VOLLBL  ..      Vol    10:20:15   02/03/01         0         0"));
    EXPECT_TRUE(logcontains(r.log, "(00000)*^S sector 19"));
}

}  // namespace
