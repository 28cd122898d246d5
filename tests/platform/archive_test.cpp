// E01 images and floppy archives (ImageDisk, Teledisk, CopyQM), opened read-only as the
// disk inside them: the reports equal those of the raw image they were made from, and a
// write is refused as on a write-protected disk, leaving every file as it was.
#include "support/images.h"
#include "support/session.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string q(const std::string &s) { return "'" + s + "'"; }

struct disk {
    const char *name;
    uint64_t bytes;
    const char *mkfs;
    char letter;
    unsigned scratch;              // a free sector a session tries to write over
};
const disk fat16 = {"FAT16", 20 << 20, "-F 16 -n HARDDISK", 'C', 40000};
const disk floppy = {"FAT12 floppy", 1474560, "-n FLOPPY", 'A', 2800};

struct kind {
    const char *name;              // as the check's header and the statistics call it
    const char *file;              // the container's file (the first segment)
    const char *make;              // the shell command making it from raw.img in the directory
};
// An E01 in segments of 1 MiB (the floppy) or 5 MiB (the FAT16 disk), found from the first
// one's name; the archives as libdsk writes them.
const kind e01small = {"E01", "disk.E01", "ewfacquire -u -q -c none -S 1MiB -t disk raw.img >/dev/null"};
const kind e01big = {"E01", "disk.E01", "ewfacquire -u -q -c none -S 5MiB -t disk raw.img >/dev/null"};
const kind imd = {"IMD", "disk.imd", "dsktrans -itype raw -otype imd raw.img disk.imd >/dev/null 2>&1"};
const kind td0 = {"TD0", "disk.td0", "dsktrans -itype raw -otype tele raw.img disk.td0 >/dev/null 2>&1"};
const kind cqm = {"CopyQM", "disk.cqm", "dsktrans -itype raw -otype copyqm raw.img disk.cqm >/dev/null 2>&1"};

struct row {
    const disk *d;
    const kind *k;
};
const row rows[] = {
    {&fat16, &e01big}, {&floppy, &e01small}, {&floppy, &imd}, {&floppy, &td0}, {&floppy, &cqm},
};

// raw.img in a directory of its own, with a long-named file in it, and the container made of it.
std::string made(const row &r) {
    std::string dir = vxshorttempdir();
    std::string img = vxmkfat(dir, "raw.img", r.d->bytes, r.d->mkfs);
    vxwritefile(dir + "/note.txt", "a needle in the archive\n");
    EXPECT_EQ(vxsh("MTOOLS_SKIP_CHECK=1 mcopy -i " + q(img) + " " + q(dir + "/note.txt") + " '::A long file name.txt'"), 0);
    EXPECT_EQ(vxsh("cd " + q(dir) + " && " + r.k->make), 0);
    return dir;
}

std::string report(const std::string &dir, const std::string &image, const std::string &args) {
    return vxshout("cd " + q(dir) + " && " + VX_BINARY + " --no-folder " + image + " " + args + " 2>&1; echo rc=$?");
}

TEST(Archive, ReportsEqualTheRawImage) {
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.d->name) + " in " + r.k->file);
        std::string dir = made(r);
        std::string header = std::string("# drive ") + r.d->letter + ": is the disk inside " +
                             (r.k->name[0] == 'E' || r.k->name[0] == 'I' ? "an " : "a ") + r.k->name + " container\n";
        EXPECT_EQ(report(dir, r.k->file, "--check"), header + report(dir, "raw.img", "--check"));
        for (const char *args : {"--find needle", "--owners 0-40,100-120"})
            EXPECT_EQ(report(dir, r.k->file, args), report(dir, "raw.img", args)) << args;
    }
}

TEST(Archive, WriteRefusedAsWriteProtected) {
    for (const row &r : {rows[0], rows[2]}) {
        SCOPED_TRACE(r.k->file);
        std::string dir = made(r);
        std::string before = vxshout("cd " + q(dir) + " && cat disk.* | md5sum");
        vxsession s;
        s.args = {"--no-folder", r.k->file};
        s.keys = "<A-w><C-s>0<Enter>>y<C-s>" + std::to_string(r.d->scratch) + "<Enter><lt>ywy<C-h><A-x>";
        s.ini = "signon off\nwrite on\n";
        s.dir = dir;
        vxresult v = vxrun(s);
        EXPECT_TRUE(loghas(v.log, "Write Protected Disk")) << v.log;
        EXPECT_TRUE(loghas(v.log, std::string(" Container: ") + r.k->name));
        EXPECT_EQ(vxshout("cd " + q(dir) + " && cat disk.* | md5sum"), before);
    }
}

// The library would read the sectors of missing segments as zeros.
TEST(Archive, AnIncompleteE01IsRefused) {
    std::string dir = made(rows[0]);
    ASSERT_EQ(vxsh("cd " + q(dir) + " && rm disk.E03"), 0);
    std::string out = report(dir, "disk.E01", "--check");
    EXPECT_NE(out.find("disk.E01: the EWF image is incomplete: the segment files after disk.E02 are missing"),
              std::string::npos) << out;
    EXPECT_NE(out.find("rc=64"), std::string::npos) << out;
}

}  // namespace
