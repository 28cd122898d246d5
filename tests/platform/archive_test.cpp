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

// An ImageDisk file with one sector's record made "data unavailable" (type 0, no data):
// the record of the sector SECTOR on CYL, HEAD, in the file's own layout.
const char imdunavailable[] =
    "import sys\n"
    "# usage: unavailable.py FILE CYL HEAD SECTOR\n"
    "path, cyl, head, sec = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])\n"
    "d = bytearray(open(path, 'rb').read())\n"
    "at = d.index(0x1A) + 1\n"
    "out = d[:at]\n"
    "while at < len(d):\n"
    "    mode, c, h, n, size = d[at:at + 5]\n"
    "    hdr = 5 + n + (n if h & 0x80 else 0) + (n if h & 0x40 else 0)\n"
    "    secmap = d[at + 5:at + 5 + n]\n"
    "    out += d[at:at + hdr]\n"
    "    at += hdr\n"
    "    for i in range(n):\n"
    "        t = d[at]\n"
    "        ln = 0 if t == 0 else (1 if t % 2 == 0 else 128 << size)\n"
    "        if c == cyl and (h & 0x3F) == head and secmap[i] == sec:\n"
    "            out.append(0)\n"
    "        else:\n"
    "            out += d[at:at + 1 + ln]\n"
    "        at += 1 + ln\n"
    "open(path, 'wb').write(out)\n";

// The archive opens all the same; the sector reads as DOS would have read it off the floppy.
TEST(Archive, ASectorWithoutDataIsNotFound) {
    std::string dir = made(rows[2]);
    vxwritefile(dir + "/unavailable.py", imdunavailable);
    ASSERT_EQ(vxsh("cd " + q(dir) + " && python3 unavailable.py disk.imd 0 0 2"), 0);
    std::string out = report(dir, "disk.imd", "--check");
    EXPECT_NE(out.find("read\t1\t0\t-\tsector\t-\t-\tthe sector cannot be read: Sector Not Found"), std::string::npos)
        << out;
    EXPECT_NE(out.find("rc=1"), std::string::npos) << out;
}

// The libraries are loaded only when such an image is opened: without one the image is
// refused, naming the package, while a raw image opens as ever. The library is hidden in a
// mount namespace of the test's own (root only).
TEST(Archive, MissingLibraryNamesThePackage) {
    if (vxsh("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace of its own here";
    const struct {
        const row *r;
        const char *lib, *said;
    } cases[] = {
        {&rows[1], "libewf.so.2", "opening an EWF image needs libewf, which could not be loaded (Debian package libewf2)"},
        {&rows[2], "libdsk.so.4", "opening a floppy archive needs libdsk, which could not be loaded (Debian package libdsk4)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lib);
        std::string dir = made(*c.r);
        std::string hidden = "lib=$(ldconfig -p | grep -m1 -F \"" + std::string(c.lib) +
                             " \" | grep -o \"/.*\") && mount --bind /dev/null \"$(readlink -f \"$lib\")\"";
        std::string out = vxshout("cd " + q(dir) + " && unshare -m sh -c " +
                                  q(hidden + " && " + VX_BINARY + " --no-folder " + c.r->k->file +
                                    " --check 2>&1; echo rc=$?; " + VX_BINARY +
                                    " --no-folder raw.img --check >/dev/null 2>&1; echo raw=$?"));
        EXPECT_NE(out.find(std::string(c.r->k->file) + ": " + c.said), std::string::npos) << out;
        EXPECT_NE(out.find("rc=64"), std::string::npos) << out;
        EXPECT_NE(out.find("raw=0"), std::string::npos) << out;
    }
}

}  // namespace
