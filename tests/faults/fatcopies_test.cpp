// A put writes a drive only where the FAT copies agree: FAT 1 copied over "copies" that
// hold something else (a boot record claiming 255 FATs on a floppy runs them over the
// root and the files) would destroy it. Where they differ the put fails with DOS error
// 13 and the image keeps every byte; where they agree on every entry it goes in.
#include "crafted.h"

using namespace faults;

namespace {

TEST(FatCopies, APutWritesOnlyWhereTheCopiesAgree)
{
    // The floppy: FAT 1 at sectors 1-9, FAT 2 at 10-18; 2848 clusters, so the FAT12
    // entries end at byte 4273 of each copy.
    struct row {
        const char *what;
        uint64_t at;                 // a byte of the image to set
        std::string bytes;
        bool written;
    } rows[] = {
        {"255 FATs", 0x10, "\xFF", false},
        {"an entry of FAT 2 differs", 10 * 512 + 300, "\x12", false},
        {"FAT 2's media byte differs", 10 * 512, "\xF9", false},
        {"bytes past the last entry differ", 10 * 512 + 4400, "\x55", true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        std::string d = vxtempdir();
        std::string img = withfiles(d, vxmkfat(d, "a.img", 1474560, "-n FLOPPY"));
        vxpatch(img, r.at, r.bytes);
        std::string before = readall(img);
        vxsession s;
        s.args = {img};
        s.keys = "a<C-p>NEW.TXT<Enter>y";
        s.ini = "signon off\nverify off\n";
        vxresult res = vxrun(s);
        EXPECT_EQ(res.code, 4) << res.err;
        if (!r.written) {
            EXPECT_TRUE(loghas(res.log, "^P file: NEW.TXT onto the drive being examined?  Invalid data"));
            EXPECT_TRUE(readall(img) == before) << "the image was written";
            continue;
        }
        EXPECT_TRUE(loghas(res.log, "^P file: NEW.TXT onto the drive being examined?  putting"));
        EXPECT_EQ(runout("MTOOLS_SKIP_CHECK=1 mdir -b -i '" + img + "' ::NEW.TXT"), "::/NEW.TXT\n");
    }
}

}  // namespace
