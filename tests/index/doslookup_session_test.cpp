// The lookups done through DOS, as whole sessions see them: the volume label in the
// statistics, the start position of /sNAME and of a current directory set by --cd.
// The expected sectors come from The Sleuth Kit reading the same image.
#include "support/images.h"
#include "support/session.h"
#include "support/tsk.h"
#include <cctype>
#include <string>
#include <vector>

namespace {

// A floppy with a label, a directory DOS\UTIL and names that a sloppy 8.3 cut confuses:
// README and README.TXT, ABCDEFGH and ABCDEFGH.TXT, each file in a cluster of its own.
vximage namedfiles(const std::string &mkfs)
{
    vximage plan;
    plan.bytes = mkfs.find("-F 16") != std::string::npos ? 16 << 20 : 1474560;
    plan.mkfs = mkfs;
    plan.files = {{"DOS/UTIL/"}, {"README", "1"}, {"README.TXT", "1"}, {"ABCDEFGH", "1"},
                  {"ABCDEFGH.TXT", "1"}, {"DOS/UTIL/TOOL.COM", "1"}};
    return plan;
}

// Long names first in the root (their entries carry the attribute 0x0F, the label bit
// among it), then, when asked, a label written after them.
vximage longnames(const char *label)
{
    vximage plan;
    plan.files = {{"A long file name.txt", "1"}, {"Another long one.text", "1"}};
    if (label) plan.files.push_back(vxlabel(label));
    return plan;
}

// The sector of the first status line: where the start position went.
long firstsector(const vxresult &r)
{
    for (const std::string &l : r.lines)
        if (l.rfind("Sector ", 0) == 0 && l.size() > 7 && isdigit((unsigned char)l[7]))
            return std::stol(l.substr(7));
    return -1;
}

// Every line of the log that begins with the given text, the text left out.
std::vector<std::string> rows(const vxresult &r, const std::string &head, size_t width)
{
    std::vector<std::string> out;
    for (const std::string &l : r.lines)
        if (l.rfind(head, 0) == 0) out.push_back(l.substr(head.size(), width));
    return out;
}

}  // namespace

TEST(doslookupsession, LabelStartFileAndCurrentDirectory)
{
    std::string d = vxtempdir();
    std::string names = vxmkimage(d, "names.img", namedfiles("-n 'HELLO WORLD'"));
    std::string fat16 = vxmkimage(d, "fat16.img", namedfiles("-F 16 -s 4 -n DISK16"));
    std::string plain = vxmkfat(d, "plain.img", 1474560);
    std::string longs = vxmkimage(d, "long.img", longnames(nullptr));
    std::string longlabel = vxmkimage(d, "longlabel.img", longnames("LATER"));
    // README.TXT's entry with start cluster 1: no sector of the data area
    std::string damaged = vxmkimage(d, "damaged.img", namedfiles(""));
    size_t at = vxreadfile(damaged).find("README  TXT");
    ASSERT_NE(at, std::string::npos);
    vxpatch(damaged, at + 0x1A, std::string("\x01\x00", 2));

    struct row {
        const char *what;
        std::string img;
        std::vector<std::string> args;    // host and VORBIX options besides the image
        const char *volume;               // as the statistics show it (11 columns)
        const char *at;                   // where the start position goes ("": the root)
        const char *cwd;                  // Current Dir, at start and after relogging
    } table[] = {
        {"no label", plain, {}, "?          ", "", "\\"},
        {"a label with a blank", names, {}, "HELLO WORLD", "", "\\"},
        {"long names, no label", longs, {}, "?          ", "", "\\"},
        {"long names, then a label", longlabel, {}, "LATER      ", "", "\\"},
        {"a subdirectory current", names, {"--cd", "A:\\DOS\\UTIL"}, "HELLO WORLD", "DOS/UTIL",
         "\\DOS\\UTIL"},
        {"its parent through .. and .", names, {"--cd", "A:\\DOS\\UTIL\\..\\."}, "HELLO WORLD",
         "DOS", "\\DOS"},
        {"FAT16, a subdirectory current", fat16, {"--cd", "C:\\DOS\\UTIL"}, "DISK16     ",
         "DOS/UTIL", "\\DOS\\UTIL"},
        {"/s a file", names, {"/sREADME.TXT"}, "HELLO WORLD", "README.TXT", "\\"},
        {"/s without extension", names, {"/sREADME"}, "HELLO WORLD", "README", "\\"},
        {"/s in lower case", names, {"/sreadme.txt"}, "HELLO WORLD", "README.TXT", "\\"},
        {"/s 9 characters: the first 8 without extension", names, {"/sABCDEFGHI.TXT"},
         "HELLO WORLD", "ABCDEFGH", "\\"},
        {"/s not found", names, {"/sNOSUCH.TXT"}, "HELLO WORLD", "", "\\"},
        {"/s of an entry pointing off the data area", damaged, {"/sREADME.TXT"}, "?          ", "",
         "\\"},
        {"/s in the current directory, not the root", names, {"--cd", "A:\\DOS", "/sUTIL"},
         "HELLO WORLD", "DOS/UTIL", "\\DOS"},
        {"/s of a root file from a subdirectory", names, {"--cd", "A:\\DOS", "/sREADME.TXT"},
         "HELLO WORLD", "", "\\DOS"},
    };
    for (const row &t : table) {
        SCOPED_TRACE(t.what);
        vxsession s;
        s.args = {"--no-folder", t.img};
        s.args.insert(s.args.end(), t.args.begin(), t.args.end());
        // ^L logs the drive again: its statistics read the label and the DOS current
        // directory afresh, so they show what the start-up lookups left behind
        s.keys = "<C-l>";
        s.ini = "signon off\n";
        vxresult r = vxrun(s);
        EXPECT_EQ(r.code, 4) << r.err;
        long want = vxtsksector(t.img, t.at);
        ASSERT_GT(want, 0);
        EXPECT_EQ(firstsector(r), want) << r.log;
        EXPECT_EQ(rows(r, " Volume: ", 11), std::vector<std::string>(2, t.volume)) << r.log;
        EXPECT_EQ(rows(r, " Current Dir: ", std::string::npos), std::vector<std::string>(2, t.cwd))
            << r.log;
    }
}
