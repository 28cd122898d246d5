// Sessions for the editor tests: a floppy made by mkfs.fat and mtools, edits written back
// with 'w', and the image compared with the bytes it had before.
#pragma once
#include "display/sessions.h"
#include "support/session.h"
#include <string>

namespace edit {

const unsigned SECSIZE = 512;
const unsigned ROOTSEC = 19;            // first root-directory sector of a 1.44 MB floppy
const unsigned DATASEC = 40;            // a free sector of its data area

// Writing granted and switched on, no questions: 'w' writes at once.
inline const char *const WRITEINI = "signon off\nwrite on\nverify off\n";

inline std::string mtools(const std::string &img, const std::string &cmd)
{
    return vxshout("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 " + cmd + " -i '" + img + "' 2>&1");
}

inline std::string sectorof(const std::string &image, unsigned s)
{
    return image.substr((size_t)s * SECSIZE, SECSIZE);
}

inline void put16(std::string &sec, unsigned off, unsigned v)
{
    sec[off] = (char)(v & 0xFF);
    sec[off + 1] = (char)(v >> 8);
}

inline unsigned get16(const std::string &sec, unsigned off)
{
    return (unsigned char)sec[off] | (unsigned char)sec[off + 1] << 8;
}

// The image equals before except that sector s holds data.
inline ::testing::AssertionResult changedonly(const std::string &before, const std::string &after,
                                              unsigned s, const std::string &data)
{
    if (before.size() != after.size())
        return ::testing::AssertionFailure() << "image size changed";
    std::string want = before;
    want.replace((size_t)s * SECSIZE, SECSIZE, data);
    for (size_t i = 0; i < want.size(); i += SECSIZE)
        for (size_t j = 0; j < SECSIZE; j++)
            if (want[i + j] != after[i + j])
                return ::testing::AssertionFailure()
                       << "sector " << i / SECSIZE << " differs at byte " << j << ": 0x" << std::hex
                       << (unsigned)(unsigned char)after[i + j] << " instead of 0x"
                       << (unsigned)(unsigned char)want[i + j];
    return ::testing::AssertionSuccess();
}

inline vxresult editsession(const std::string &img, const std::string &keys,
                            const std::string &ini = WRITEINI)
{
    vxsession s;
    s.args = {img};
    s.keys = keys;
    s.ini = ini;
    return vxrun(s);
}

// Entries: 1 the volume label, 2 HELLO.TXT (read-only, archive), 3 README (archive),
// 4 HOLD.TXT deleted, 5 to 16 never used. All dated 2001-02-03 10:20:30.
inline const unsigned TIME = 10 << 11 | 20 << 5 | 15, DATE = 21 << 9 | 2 << 5 | 3;

inline std::string rootfloppy(const std::string &dir)
{
    std::string img = floppyimg(dir, "-n VOLLBL");
    vxwritefile(dir + "/h", "hello\n");
    for (const char *name : {"HELLO.TXT", "README", "HOLD.TXT"})
        mtools(img, "mcopy '" + dir + "/h' ::" + name);
    mtools(img, "mdel ::HOLD.TXT");
    mtools(img, "mattrib +r ::HELLO.TXT");
    std::string root = sectorof(vxreadfile(img), ROOTSEC);
    for (unsigned e = 0; e < 4; e++) {
        put16(root, e * 32 + 22, TIME);
        put16(root, e * 32 + 24, DATE);
    }
    vxpatch(img, (uint64_t)ROOTSEC * SECSIZE, root);
    return img;
}

}  // namespace edit
