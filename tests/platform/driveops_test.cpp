// The drive interface: the same services on each back-end (a FAT image drive, a folder
// drive, a host path) give the same answers, and a failure is recorded alike for 59h and
// the run-time library whichever back-end failed.
#include "dosfixture.h"
#include "platform/dos.h"
#include "platform/dos/driveops.h"
#include "platform/dos/files.h"
#include "platform/rtl.h"
#include "support/images.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Make a directory through the back-end's table (no DOS service calls it yet).
int table_mkdir(const std::string &path) {
    vxf::dpath p;
    if (int e = vxf::path_parse(path.c_str(), vxf::P_HOST, &p)) return e;
    vxf::dloc dir;
    if (int e = vxf::drive_dir(p, &dir)) return e;
    return dir.ops->mkdir(dir, vxf::drive_name(p));
}

std::string readall_dos(const std::string &path, int *rc) {
    int h;
    *rc = dos_open(path.c_str(), OPEN_READ, &h);
    if (*rc) return "";
    std::string s;
    uint8_t buf[4];
    uint16_t n;
    while ((*rc = dos_read(h, buf, sizeof buf, &n)) == 0 && n) s.append((char *)buf, n);
    dos_close(h);
    return s;
}

// The error a failed call left for 59h and for the run-time library.
void expect_recorded(int rc) {
    doserror e;
    dos_exterror(&e);
    EXPECT_EQ(e.code, rc);
    EXPECT_EQ(rt_errno, rc);
}

struct DriveOps : cleandos {
    std::string host;
    void SetUp() override {
        cleandos::SetUp();
        vximage plan;
        plan.files = {{"FILE.TXT", "hello"}};
        std::string img = vxmkimage(dir, "a.img", plan);
        ASSERT_FALSE(img.empty());
        ASSERT_EQ(drive_mount('A', img.c_str(), "", err, sizeof err), 0) << err;
        ASSERT_EQ(run("mkdir -p " + dir + "/c " + dir + "/h"), 0);
        vxwritefile(dir + "/c/FILE.TXT", "hello");
        ASSERT_EQ(drive_mount_folder('C', (dir + "/c").c_str(), err, sizeof err), 0) << err;
        host = dir + "/h/";
        vxwritefile(host + "FILE.TXT", "hello");
    }
};

TEST_F(DriveOps, SameServicesOnEveryBackEnd) {
    struct row { const char *name; std::string at; };
    const row rows[] = {
        {"fat image", "A:\\"},
        {"folder", "C:\\"},
        {"host path", host},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        auto at = [&](const char *name) { return r.at + name; };
        // look up, open, read, seek
        uint16_t attr = 0;
        EXPECT_EQ(dos_getattr(at("FILE.TXT").c_str(), &attr), 0);
        EXPECT_EQ(attr, 0x20);
        int rc;
        EXPECT_EQ(readall_dos(at("FILE.TXT"), &rc), "hello");
        int h;
        ASSERT_EQ(dos_open(at("FILE.TXT").c_str(), OPEN_READ, &h), 0);
        uint32_t pos = 0;
        EXPECT_EQ(dos_seek(h, SEEK_FROMEND, -2, &pos), 0);
        EXPECT_EQ(pos, 3u);
        EXPECT_EQ(dos_seek(h, SEEK_FROMSTART, -1, &pos), DOSERR_FUNCTION);
        expect_recorded(DOSERR_FUNCTION);
        uint16_t n = 9;
        EXPECT_EQ(dos_write(h, "x", 1, &n), DOSERR_ACCESS);     // opened for reading
        EXPECT_EQ(n, 0);
        dos_close(h);
        // list
        uint8_t dta[DTA_LEN];
        dos_setdta(dta);
        EXPECT_EQ(dos_findfirst(at("*.TXT").c_str(), 0), 0);
        EXPECT_STREQ((char *)dta + DTA_NAME, "FILE.TXT");
        EXPECT_EQ(dos_findnext(), DOSERR_NOMORE);
        EXPECT_EQ(dos_findfirst(at("Z*.*").c_str(), 0), DOSERR_NOMORE);
        dos_setdta(nullptr);
        // a missing name fails alike everywhere, and is recorded
        rt_errno = 0;
        EXPECT_EQ(dos_open(at("NONE.TXT").c_str(), OPEN_READ, &h), DOSERR_NOFILE);
        expect_recorded(DOSERR_NOFILE);
        EXPECT_EQ(dos_delete(at("NONE.TXT").c_str()), DOSERR_NOFILE);
        EXPECT_EQ(dos_open(at("NODIR\\X.TXT").c_str(), OPEN_READ, &h), DOSERR_NOPATH);
        expect_recorded(DOSERR_NOPATH);
        // a text file is no program on any of them
        EXPECT_EQ(dos_exec(at("FILE.TXT").c_str(), nullptr), DOSERR_ACCESS);
        expect_recorded(DOSERR_ACCESS);
        // create, write, seek, truncate (a write of nothing), remove
        ASSERT_EQ(dos_create(at("NEW.TXT").c_str(), 0, &h), 0);
        EXPECT_EQ(dos_write(h, "abcdef", 6, &n), 0);
        EXPECT_EQ(n, 6);
        EXPECT_EQ(dos_seek(h, SEEK_FROMSTART, 3, &pos), 0);
        EXPECT_EQ(dos_write(h, "", 0, &n), 0);
        dos_close(h);
        EXPECT_EQ(readall_dos(at("NEW.TXT"), &rc), "abc");
        ASSERT_EQ(dos_open(at("NEW.TXT").c_str(), OPEN_RDWR, &h), 0);
        EXPECT_EQ(dos_seek(h, SEEK_FROMEND, 0, &pos), 0);
        EXPECT_EQ(dos_write(h, "d", 1, &n), 0);
        dos_close(h);
        EXPECT_EQ(readall_dos(at("NEW.TXT"), &rc), "abcd");
        EXPECT_EQ(dos_delete(at("NEW.TXT").c_str()), 0);
        EXPECT_EQ(dos_getattr(at("NEW.TXT").c_str(), &attr), DOSERR_NOFILE);
        // make a directory: it is there for the services, and only once
        EXPECT_EQ(table_mkdir(at("NEWDIR")), 0);
        EXPECT_EQ(dos_getattr(at("NEWDIR").c_str(), &attr), 0);
        EXPECT_EQ(attr, 0x10);
        EXPECT_EQ(table_mkdir(at("NEWDIR")), DOSERR_ACCESS);
        EXPECT_EQ(table_mkdir(at("NODIR\\X")), DOSERR_NOPATH);
        ASSERT_EQ(dos_create(at("NEWDIR\\IN.TXT").c_str(), 0, &h), 0);
        dos_close(h);
        EXPECT_EQ(dos_delete(at("NEWDIR").c_str()), DOSERR_ACCESS);   // not a file
    }
}

} // namespace
