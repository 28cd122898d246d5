// Damaged images for the fault tests: a floppy and a small fixed disk made by mkfs.fat
// and mtools with a few files in known places, and the means to break them (boot record
// fields, FAT entries of every copy, directory entries found by name).
#pragma once
#include "support/images.h"
#include "support/session.h"
#include <cstdint>
#include <string>
#include <vector>

namespace faults {

inline std::string le(uint32_t v, int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s += (char)(v >> (8 * i));
    return s;
}

inline uint32_t getle(const std::string &s, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; i--) v = v << 8 | (uint8_t)s[at + i];
    return v;
}

// The layout an image's boot record gives, as mkfs.fat wrote it.
struct layout {
    uint32_t secsize, spc, res, nfats, rootents, fatsecs, nsectors, rootsec, datasec;
    uint32_t clusters, fatbits;
};

inline layout layoutof(const std::string &img)
{
    std::string b = readbytes(img, 0, 64);
    layout l{};
    if (b.size() < 64) return l;
    l.secsize = getle(b, 0x0B, 2);
    l.spc = (uint8_t)b[0x0D];
    l.res = getle(b, 0x0E, 2);
    l.nfats = (uint8_t)b[0x10];
    l.rootents = getle(b, 0x11, 2);
    l.nsectors = getle(b, 0x13, 2) ? getle(b, 0x13, 2) : getle(b, 0x20, 4);
    l.fatsecs = getle(b, 0x16, 2);
    if (!l.secsize || !l.spc) return l;
    l.rootsec = l.res + l.nfats * l.fatsecs;
    l.datasec = l.rootsec + (l.rootents * 32 + l.secsize - 1) / l.secsize;
    l.clusters = (l.nsectors - l.datasec) / l.spc;
    l.fatbits = l.clusters < 4085 ? 12 : 16;
    return l;
}

// Byte offset of the first sector of cluster c.
inline uint64_t clustoff(const layout &l, uint32_t c)
{
    return ((uint64_t)l.datasec + (uint64_t)(c - 2) * l.spc) * l.secsize;
}

// Sets FAT entry c to v in every FAT copy (or in copy only alone, from 0).
inline void setfat(const std::string &img, uint32_t c, uint32_t v, int only = -1)
{
    layout l = layoutof(img);
    for (uint32_t k = 0; k < l.nfats; k++) {
        if (only >= 0 && k != (uint32_t)only) continue;
        uint64_t fat = (uint64_t)(l.res + k * l.fatsecs) * l.secsize;
        if (l.fatbits == 16) {
            vxpatch(img, fat + 2 * c, le(v, 2));
            continue;
        }
        uint64_t at = fat + c * 3 / 2;
        std::string w = readbytes(img, at, 2);
        uint16_t x = (uint16_t)getle(w, 0, 2);
        x = c & 1 ? (uint16_t)((x & 0x000F) | (v & 0xFFF) << 4) : (uint16_t)((x & 0xF000) | (v & 0xFFF));
        vxpatch(img, at, le(x, 2));
    }
}

// Byte offset of the directory entry whose 11 name bytes are name83 (as "HELLO   TXT"),
// searched in the root directory and the data area at entry boundaries; -1 when absent.
inline int64_t entryof(const std::string &img, const std::string &name83)
{
    layout l = layoutof(img);
    std::string all = readall(img);
    for (uint64_t at = (uint64_t)l.rootsec * l.secsize; at + 32 <= all.size(); at += 32)
        if (all.compare(at, 11, name83) == 0) return (int64_t)at;
    return -1;
}

// Overwrites bytes of the named entry at an offset within it.
inline void patchentry(const std::string &img, const std::string &name83, int off, const std::string &bytes)
{
    int64_t e = entryof(img, name83);
    EXPECT_GE(e, 0) << "no entry " << name83 << " in " << img;
    if (e >= 0) vxpatch(img, (uint64_t)e + off, bytes);
}

inline void setstart(const std::string &img, const std::string &name83, uint32_t c)
{
    patchentry(img, name83, 26, le(c, 2));
}

// The first cluster mtools gives a file ("::SUB/INNER.TXT").
inline uint32_t firstof(const std::string &img, const std::string &path)
{
    std::string s = runout("MTOOLS_SKIP_CHECK=1 mshowfat -i '" + img + "' '::" + path + "'");
    size_t lt = s.find('<');
    return lt == std::string::npos ? 0 : (uint32_t)std::stoul(s.substr(lt + 1));
}

// Runs mtools commands on an image (I names it); true when all of them succeeded.
inline bool mtools(const std::string &img, const std::string &cmds)
{
    return run("export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1; set -e; I='" + img + "'; " + cmds +
               " >/dev/null 2>&1") == 0;
}

// The same files on both bases: HELLO.TXT (811 bytes), BIG.BIN (3000 bytes of 'B'),
// directory SUB with INNER.TXT. On the floppy (one sector per cluster, data from sector
// 33) they take clusters 2-3, 4-9, 10 and 11.
inline std::string withfiles(const std::string &dir, const std::string &img)
{
    std::string text;
    for (int i = 0; text.size() < 811; i++) text += "line " + std::to_string(i) + " of hello\n";
    text.resize(811);
    vxwritefile(dir + "/hello.txt", text);
    vxwritefile(dir + "/big.bin", std::string(3000, 'B'));
    vxwritefile(dir + "/inner.txt", "the inner file\n");
    bool ok = mtools(img, "mcopy -i \"$I\" '" + dir + "/hello.txt' ::HELLO.TXT; "
                          "mcopy -i \"$I\" '" + dir + "/big.bin' ::BIG.BIN; mmd -i \"$I\" ::SUB; "
                          "mcopy -i \"$I\" '" + dir + "/inner.txt' ::SUB/INNER.TXT");
    EXPECT_TRUE(ok) << "mtools on " << img;
    return img;
}

}  // namespace faults
