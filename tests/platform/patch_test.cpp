// --patch: bytes into sectors from the command line, journaled and undone like any write;
// the refusals that write nothing, and a failing write that takes back the ones before it.
#include "support/images.h"
#include "support/session.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const unsigned SEC = 512;

// Adds quotes but escapes nothing, so s must not itself contain a single quote.
std::string q(const std::string &s) { return "'" + s + "'"; }

// An empty bytes list means the image must come out identical to how it went in, whatever the exit
// code.
struct patchrow {
    const char *what;
    const char *args;          // before the image; IMG stands for it, DIR for the directory
    int rc;
    const char *err;           // in standard error
    // the image afterwards: each offset with the bytes there
    std::vector<std::pair<uint64_t, std::string>> bytes;
};

// The first row shows how offsets work: sector 40 begins with STORED40, so three bytes at offset 3
// replace RED, and reading from offset 2 gives OABC40.
const patchrow rows[] = {
    {"the data area", "--patch 40:3=414243", 0, "", {{40 * SEC + 2, "OABC40"}}},
    {"from a file, and a second patch", "--patch 41=@DIR/bytes --patch=42:510=FFEE", 0, "",
     {{41 * SEC, "file bytes\n"}, {42 * SEC + 510, "\xff\xee"}}},
    {"a FAT sector refused", "--patch 1=00", 64, "give --system-area to write it", {}},
    {"the boot record refused", "--patch 0:3=41", 64, "give --system-area to write it", {}},
    {"a FAT sector with --system-area", "--system-area --patch 1:4=AB", 0, "", {{SEC + 4, "\xab"}}},
    {"past the end", "--patch 40=41 --patch 2880=41", 64, "past the end of the drive (2880 sectors)", {}},
    {"beyond the sector", "--patch 40:511=4142", 64, "does not fit in a sector of 512 bytes", {}},
    {"a read-only drive", "--patch 40=41 --drive A:=IMG,ro", 64, "the drive is read-only", {}},
    {"a failing write undoes the one before it", "--patch 40=41 --patch 45=42 --drive A:=IMG,bad=45", 2,
     "Data Error (CRC)", {}},
    {"a write that does not land", "--patch 40=41 --patch 46=42 --drive A:=IMG,wfault=drop", 2,
     "Write Fault", {}},
    {"a failing write with no journal says so", "--no-journal --patch 40=41 --patch 45=42 --drive A:=IMG,bad=45",
     2, "the patches before it stay written", {{40 * SEC, "A"}}},
    {"no hex", "--patch 40=", 64, "HEX is pairs of hex digits", {}},
    {"odd hex", "--patch 40=414", 64, "HEX is pairs of hex digits", {}},
    {"not a number", "--patch x=41", 64, "the sector and offset are decimal numbers", {}},
    {"no value", "--patch 40", 64, "expected SECTOR[:OFFSET]=HEX or SECTOR=@FILE", {}},
    {"with a report", "--patch 40=41 --check", 64, "not with a report", {}},
};

// Each search restarts at the front of the string, so by must not contain key or the loop would
// never end.
std::string subst(std::string s, const std::string &key, const std::string &by) {
    for (size_t p; (p = s.find(key)) != std::string::npos;) s.replace(p, key.size(), by);
    return s;
}

TEST(patch, Rows) {
    for (const patchrow &r : rows) {
        SCOPED_TRACE(r.what);
        std::string dir = vxtempdir(), img = vxmkfat(dir, "a.img", 1474560), state = dir + "/state";
        // Eight sectors of known text, 512 copies of eight bytes, cover sectors 40 to 47, so a
        // patch there that was wrongly kept shows up as a difference.
        std::string p;
        while (p.size() < 8 * SEC) p += "STORED40";
        vxpatch(img, 40 * SEC, p);
        vxwritefile(dir + "/bytes", "file bytes\n");
        // Read after the filler is written, so the filler counts as part of the untouched image.
        std::string before = vxreadfile(img);
        std::string args = subst(subst(r.args, "IMG", img), "DIR", dir);
        // A row with --drive already names the image through IMG, so the path is not appended a
        // second time.
        bool drive = args.find("--drive") != std::string::npos;
        // args stays unquoted so that the shell splits it into separate options. The state
        // directory is new for each row, which keeps journals of earlier rows out.
        std::string cmd = "XDG_STATE_HOME=" + q(state) + " " + VX_BINARY + " " + args + (drive ? "" : " " + q(img)) +
                          " >" + q(dir + "/out") + " 2>" + q(dir + "/err");
        EXPECT_EQ(vxsh(cmd), r.rc);
        std::string err = vxreadfile(dir + "/err"), after = vxreadfile(img);
        // An empty r.err is found at position 0 of any text, so successful rows put no condition
        // on standard error.
        EXPECT_NE(err.find(r.err), std::string::npos) << err;
        if (r.bytes.empty()) {
            EXPECT_TRUE(after == before) << "the image was changed";
            continue;
        }
        std::string want = before;
        // Builds the expected image by overwriting equal lengths in the old one, so the full
        // comparison below also catches stray writes elsewhere.
        for (const auto &b : r.bytes) {
            EXPECT_EQ(after.substr(b.first, b.second.size()), b.second);
            want.replace(b.first, b.second.size(), b.second);
        }
        EXPECT_TRUE(after == want) << "bytes changed beyond the patch";
        // Without a journal there is nothing to undo, so that row ends here.
        if (args.find("--no-journal") != std::string::npos) continue;
        // Written with a journal of its own: the undo by the image's name takes it back.
        EXPECT_EQ(vxsh("XDG_STATE_HOME=" + q(state) + " " + VX_BINARY + " --undo " + q(img) + " >/dev/null 2>&1"), 0);
        EXPECT_TRUE(vxreadfile(img) == before) << "the undo did not take it back";
    }
}

}  // namespace
