// Sector-buffer and drive commands in whole sessions: kill changes, store and retrieve,
// write with its permission and warning (checked on the image bytes), read again, log
// a disk, log again, the filter toggle and the shell.
#include "support/session.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

const unsigned SECSIZE = 512;

int countprefix(const std::string &log, const std::string &prefix)
{
    int n = 0;
    for (auto &l : vxlines(log))
        n += l.rfind(prefix, 0) == 0;
    return n;
}

// The first dump line ("000: ...") of every view shown, in order.
std::vector<std::string> firstlines(const std::string &log)
{
    std::vector<std::string> v;
    for (auto &l : vxlines(log))
        if (l.rfind("000: ", 0) == 0)
            v.push_back(l);
    return v;
}

std::string pattern(const std::string &word) {
    std::string s;
    while (s.size() < SECSIZE)
        s += word;
    return s.substr(0, SECSIZE);
}

// A 1.44 MB floppy whose free data sector 40 holds a recognisable pattern.
std::string floppy(const std::string &dir)
{
    std::string img = vxmkfat(dir, "a.img", 1474560);
    vxpatch(img, 40 * SECSIZE, pattern("STORED40"));
    return img;
}

std::string sectorof(const std::string &image, unsigned s)
{
    return image.substr((size_t)s * SECSIZE, SECSIZE);
}

// The image equals before except that sector s now holds data.
::testing::AssertionResult changedonly(const std::string &before, const std::string &after,
                                       unsigned s, const std::string &data)
{
    if (before.size() != after.size())
        return ::testing::AssertionFailure() << "image size changed";
    std::string want = before;
    want.replace((size_t)s * SECSIZE, SECSIZE, data);
    for (size_t i = 0; i < want.size(); i += SECSIZE)
        if (want.compare(i, SECSIZE, after, i, SECSIZE) != 0)
            return ::testing::AssertionFailure() << "sector " << i / SECSIZE << " differs";
    return ::testing::AssertionSuccess();
}

// ---- write ---------------------------------------------------------------------------
// Each row stores sector 40, retrieves it into the target and writes (or declines).
struct writerow {
    const char *what;
    const char *ini;
    const char *keys;
    unsigned target;
    bool written;
    const char *has;
    const char *hasnot;
};

const writerow writerows[] = {
    {"the boot sector warns and writes on yes", "write on\n",
     "<A-w><C-s>40<Enter>>y<C-s>0<Enter><lt>ywy", 0, true,
     "*w write sector Warning! This is the BOOT sector, write anyway? Yes", nullptr},
    {"the boot sector is kept on no", "write on\n",
     "<A-w><C-s>40<Enter>>y<C-s>0<Enter><lt>ywn", 0, false,
     "the BOOT sector, write anyway? No", nullptr},
    {"sector 1 is a FAT sector", "write on\n",
     "<A-w><C-s>40<Enter>>y<C-s>1<Enter><lt>ywy", 1, true,
     "*w write sector Warning! This is a FAT sector, write anyway? Yes", nullptr},
    {"the warning comes with display and verify off", "write on\nverify off\ndisplay off\n",
     "<A-w><C-s>40<Enter>><C-s>0<Enter><lt>wy", 0, true,
     "*w Warning! This is the BOOT sector, write anyway? Yes", nullptr},
    {"the first root sector asks only the confirmation", "write on\n",
     "<A-w><C-s>40<Enter>>y<C-s>19<Enter><lt>ywy", 19, true, "*w write sector? Yes", "Warning"},
    {"the first root sector with verify off writes at once", "write on\nverify off\n",
     "<A-w><C-s>40<Enter>><C-s>19<Enter><lt>w", 19, true, "*w write sector", "write sector?"},
    {"without the grant w is refused even with write on", "",
     "<A-w>Zzw<Enter>Z<C-s>40<Enter>>y<C-s>19<Enter><lt>yw", 19, false, "*w write not enabled",
     "write:ON"},
};

TEST(sectcmds, write)
{
    for (auto &row : writerows) {
        SCOPED_TRACE(row.what);
        std::string dir = vxtempdir();
        std::string img = floppy(dir);
        std::string before = vxreadfile(img);
        vxsession s;
        s.args = {img};
        s.keys = row.keys;
        s.ini = std::string("signon off\n") + row.ini;
        vxresult r = vxrun(s);
        EXPECT_EQ(r.code, 4) << r.err;
        EXPECT_EQ(vxlastsector(r.log), (long)row.target);
        std::string after = vxreadfile(img);
        if (row.written) {
            EXPECT_TRUE(changedonly(before, after, row.target, sectorof(before, 40)));
        } else {
            EXPECT_TRUE(before == after) << "the image changed";
        }
        EXPECT_TRUE(loghas(r.log, row.has));
        if (row.hasnot) {
            EXPECT_FALSE(loghas(r.log, row.hasnot));
        }
    }
}

// Alt-W does nothing without the grant; 'z' can still flip "write", and w still refuses.
TEST(sectcmds, writeswitchwithoutgrant)
{
    std::string dir = vxtempdir();
    vxsession s;
    s.args = {floppy(dir)};
    s.keys = "<A-w>Zzw<Enter>Z";
    s.ini = "signon off\n";
    vxresult r = vxrun(s);
    auto lines = r.lines;
    int off = 0, on = 0;
    for (auto &l : lines) {
        off += l.rfind("OFF: get write ", 0) == 0;
        on += l.rfind("ON:  ", 0) == 0 && l.find(" write ") != std::string::npos;
    }
    EXPECT_EQ(off, 2) << r.log;     // after Alt-W, and in the list 'z' shows first
    EXPECT_EQ(on, 1) << r.log;      // after 'z' flipped it
}

TEST(sectcmds, writeprotected)
{
    std::string dir = vxtempdir();
    std::string img = floppy(dir);
    std::string before = vxreadfile(img);
    vxsession s;
    s.args = {"--drive", "A:=" + img + ",ro"};
    s.keys = "<A-w><C-s>40<Enter>>y<C-s>19<Enter><lt>ywy";
    s.ini = "signon off\nwrite on\n";
    vxresult r = vxrun(s);
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_TRUE(loghas(r.log, "Write Protected Disk"));
    EXPECT_TRUE(vxreadfile(img) == before) << "the image changed";
}

// ---- kill changes, read again, store and retrieve --------------------------------------
// Without the change editor the buffer is edited by a retrieve.
TEST(sectcmds, killchanges)
{
    std::string dir = vxtempdir();
    std::string img = floppy(dir);
    std::string before = vxreadfile(img);
    vxsession s;
    s.args = {img};
    s.keys = "<C-s>40<Enter>>y<C-s>19<Enter><lt>yky<lt>y<F5>ky";
    s.ini = "signon off\n";
    vxresult r = vxrun(s);
    auto v = firstlines(r.log);
    ASSERT_GE(v.size(), 7u) << r.log;
    const std::string stored = "000: 53 54 4f 52 45 44 34 30";   // STORED40
    const std::string zeros = "000: 00 00 00 00 00 00 00 00";
    std::vector<std::string> want = {zeros, stored, zeros, stored, zeros, zeros};
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(v[v.size() - want.size() + i].substr(0, zeros.size()), want[i]) << i;
    EXPECT_TRUE(loghas(r.log, "*k kill changes? Yes"));
    EXPECT_EQ(vxlastsector(r.log), 19);
    EXPECT_TRUE(vxreadfile(img) == before);
}

TEST(sectcmds, retrievebeforestore)
{
    std::string dir = vxtempdir();
    vxsession s;
    s.args = {floppy(dir)};
    s.keys = "<lt>";
    s.ini = "signon off\ndisplay off\n";
    vxresult r = vxrun(s);
    EXPECT_TRUE(loghas(r.log, "*< no sector stored"));
    EXPECT_EQ(countprefix(r.log, "Sector "), 1);
}

TEST(sectcmds, storeandretrieve)
{
    std::string dir = vxtempdir();
    std::string img = floppy(dir);
    vxpatch(img, 5 * SECSIZE, pattern("FIVE"));
    vxpatch(img, 9 * SECSIZE, pattern("NINE"));
    std::string before = vxreadfile(img);
    vxsession s;
    s.args = {img};
    s.keys = "<C-s>5<Enter>>y<C-s>9<Enter><lt>y";
    s.ini = "signon off\n";
    vxresult r = vxrun(s);
    EXPECT_TRUE(loghas(r.log, "*> store sector? Yes"));
    EXPECT_TRUE(loghas(r.log, "*< retrieve sector? Yes"));
    EXPECT_EQ(vxlastsector(r.log), 9);
    auto v = firstlines(r.log);
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[v.size() - 2].substr(0, 16), "000: 4e 49 4e 45");   // NINE as read
    EXPECT_EQ(v.back().substr(0, 16), "000: 46 49 56 45");          // FIVE retrieved
    EXPECT_TRUE(vxreadfile(img) == before) << "a retrieve wrote to the disk";
}

// With "display" off and "verify" on, store and retrieve still name themselves for their
// question, kill changes does not; tags, the tag list, w's refusal and the drive letter
// of 'l' are written whatever "display" says.
TEST(sectcmds, wordswithdisplayoff)
{
    std::string dir = vxtempdir();
    std::string a = floppy(dir);
    std::string b = vxmkfat(dir, "b.img", 1474560);
    vxsession s;
    s.args = {a, b};
    s.keys = "kn>y<lt>yt1nT1ywlby";
    s.ini = "signon off\ndisplay off\n";
    vxresult r = vxrun(s);
    EXPECT_EQ(r.code, 4) << r.err;
    for (const char *line : {"(00000)*k? No", "(00000)*> store sector? Yes",
                             "(00000)*< retrieve sector? Yes", "(00000)*t1", "(00000)*T 1:19",
                             "(00000)*1 goto sector 19? Yes", "(00000)*w write not enabled",
                             "(00000)*lB:log disk? Yes"}) {
        EXPECT_TRUE(logcontains(r.log, line));
    }
    EXPECT_TRUE(loghas(r.log, "Current Drive: B:"));
}

// ---- drives ----------------------------------------------------------------------------
TEST(sectcmds, logdisk)
{
    std::string dir = vxtempdir();
    std::string a = floppy(dir);
    std::string c = vxmkfat(dir, "c.img", 16 << 20, "-F 16 -g 4/32 -h 32");
    vxsession s;
    s.args = {a, c};
    s.keys = "l5<C-s>100<Enter>lcy";
    s.ini = "signon off\n";
    vxresult r = vxrun(s);
    EXPECT_EQ(r.code, 4) << r.err;
    // A digit is no drive letter: nothing more is written and nothing moves.
    EXPECT_TRUE(logcontains(r.log, "(00000)*l disk\n(00000)*^S sector 100"));
    EXPECT_TRUE(loghas(r.log, "*l disk C:log disk? "));
    EXPECT_TRUE(loghas(r.log, "Current Drive: C:"));
    EXPECT_EQ(vxlastsector(r.log), 68);   // "home" on: the root of C:
}

TEST(sectcmds, logdiskdeclined)
{
    std::string dir = vxtempdir();
    vxsession s;
    s.args = {floppy(dir), vxmkfat(dir, "c.img", 16 << 20, "-F 16")};
    s.keys = "<C-s>100<Enter>lcnlq";
    s.ini = "signon off\n";
    vxresult r = vxrun(s);
    EXPECT_TRUE(loghas(r.log, "*l disk C:log disk? No"));
    EXPECT_FALSE(loghas(r.log, "Current Drive: C:"));
    EXPECT_EQ(vxlastsector(r.log), 100);
}

// A drive that cannot be logged leaves the previous one, its position, and no bad mark
// on the sector shown.
TEST(sectcmds, logdisknotready)
{
    std::string dir = vxtempdir();
    std::string b = vxmkfat(dir, "b.img", 1474560);
    vxsession s;
    s.args = {floppy(dir), "--drive", "B:=" + b + ",notready"};
    s.keys = "<C-s>100<Enter>lby<Space>";
    s.ini = "signon off\n";
    vxresult r = vxrun(s);
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_TRUE(loghas(r.log, "*l disk B:log disk?  Drive Not Ready"));
    EXPECT_EQ(countprefix(r.log, "Sector 100, Cluster 69:1"), 2);
    EXPECT_FALSE(loghas(r.log, "<BAD>"));
}

// Ctrl-L takes the layout from the boot record again: a boot record with 112 root
// entries instead of 224 makes sector 26 the first data sector.
TEST(sectcmds, relog)
{
    std::string dir = vxtempdir();
    std::string img = floppy(dir);
    std::string boot = sectorof(vxreadfile(img), 0);
    boot[0x11] = 112;
    boot[0x12] = 0;
    vxpatch(img, 40 * SECSIZE, boot);
    vxsession s;
    s.args = {img};
    s.keys = "<A-w><C-s>40<Enter>>y<C-s>0<Enter><lt>ywy<C-s>26<Enter><C-l><C-s>26<Enter>";
    s.ini = "signon off\nwrite on\n";
    vxresult r = vxrun(s);
    EXPECT_EQ(r.code, 4) << r.err;
    auto l = r.lines;
    auto at = [&](const std::string &p, size_t from) {
        for (size_t i = from; i < l.size(); i++)
            if (l[i].rfind(p, 0) == 0) return i;
        return l.size();
    };
    size_t before = at("Sector 26  ROOT 8:14", 0);
    size_t root = at("Sector 19  ROOT 1:7", before);
    size_t after = at("Sector 26, Cluster 2:1", root);
    EXPECT_LT(after, l.size()) << r.log;
}

TEST(sectcmds, relogstayswithhomeoff)
{
    std::string dir = vxtempdir();
    vxsession s;
    s.args = {floppy(dir)};
    s.keys = "<C-s>100<Enter><C-l>";
    s.ini = "signon off\nhome off\n";
    vxresult r = vxrun(s);
    EXPECT_TRUE(loghas(r.log, "Current Drive: A:"));
    EXPECT_EQ(countprefix(r.log, "Sector 100"), 2);
    EXPECT_EQ(vxlastsector(r.log), 100);
}

TEST(sectcmds, filtertoggle)
{
    std::string dir = vxtempdir();
    vxsession s;
    s.args = {floppy(dir)};
    s.keys = "**";
    s.ini = "signon off\ndisplay off\n";
    vxresult r = vxrun(s);
    EXPECT_TRUE(logcontains(r.log, "(00000)**filter:ON\n(00000)**filter:OFF"));
}

// ---- shell -----------------------------------------------------------------------------
TEST(sectcmds, shell)
{
    std::string dir = vxshorttempdir();     // COMSPEC: a DOS path, short
    std::string script = dir + "/shell.sh", marker = dir + "/ran";
    vxwritefile(script, "#!/bin/sh\necho ran >> '" + marker + "'\n");
    chmod(script.c_str(), 0755);
    vxsession s;
    s.args = {floppy(dir)};
    s.keys = "!";
    s.ini = "signon off\n";
    s.env["COMSPEC"] = script;
    vxresult r = vxrun(s);
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_EQ(vxreadfile(marker), "ran\n");
    EXPECT_EQ(countprefix(r.log, "Sector 19"), 2) << r.log;   // shown again afterwards
}

TEST(sectcmds, shellunusable)
{
    for (const char *comspec : {"/nonexistent/shell", "/"}) {
        SCOPED_TRACE(comspec);
        std::string dir = vxtempdir();
        vxsession s;
        s.args = {floppy(dir)};
        s.keys = "!";
        s.ini = "signon off\n";
        s.env["COMSPEC"] = comspec;
        vxresult r = vxrun(s);
        EXPECT_EQ(r.code, 4) << r.err;
        EXPECT_EQ(countprefix(r.log, "Sector 19"), 1) << r.log;
    }
}

} // namespace
