// FAT32 images for the reports, made by mkfs.fat -F 32 and filled by mtools: nested
// directories with long names, a root and a subdirectory over several clusters, a
// fragmented file, a deleted one whose clusters are still free, one overwritten since,
// an empty one, write dates after 2000.
#pragma once
#include "support/images.h"
#include "fixture.h"
#include <sstream>
#include <string>
#include <vector>

namespace rtest {

struct fat32kind {
    const char *name;
    uint64_t bytes;
    const char *mkfs;
};
// The three the FAT driver's tests use: 512-byte sectors, 4096-byte sectors, and a sparse
// 32 GB with 32 KB clusters (a million of them).
inline constexpr fat32kind fat32kinds[] = {
    {"fat32_512", 64u << 20, "-F 32"},
    {"fat32_4096", 1ull << 30, "-F 32 -S 4096"},
    {"fat32_32k", 32ull << 30, "-F 32 -s 64"},
};

inline vximage fat32plan(const fat32kind &k)
{
    vximage plan;
    plan.bytes = k.bytes;
    plan.mkfs = k.mkfs;
    const std::string when = "2019-06-01 12:34:56";
    plan.files = {
        {"A.BIN", vxpattern(5000, 1), "", when},
        {"B.BIN", vxpattern(5000, 2), "", when},
        {"C.BIN", vxpattern(5000, 3), "", when},
        vxremove("B.BIN"),
        {"Fragmented file.bin", vxpattern(30000, 4), "", when},   // B's hole, then after C
        {"Documents/Reports 2019/Annual report.txt", "the annual report: a needle in a haystack\n", "", when},
        {"Documents/Reports 2019/Quarter one.txt", vxpattern(9000, 5), "", "2020-01-02 03:04:06"},
        {"Pictures/Holiday in the mountains/photo 001.jpg", vxpattern(20000, 6), "", when},
        {"empty.txt", "", "", when},
    };
    // A root of several clusters, grown after the files above took the clusters after
    // its first; a subdirectory of several too.
    for (int i = 1; i <= 40; i++) plan.files.push_back({"Root file number " + std::to_string(i) + ".txt", "root " + std::to_string(i) + "\n", "", when});
    for (int i = 1; i <= 30; i++) plan.files.push_back({"Many/entry number " + std::to_string(i) + ".txt", vxpattern(700, 100 + i), "", when});
    plan.files.push_back({"Gone.txt", "deleted, its clusters still free: another needle\n", "", when});
    plan.files.push_back(vxremove("Gone.txt"));
    return plan;
}

// The clusters of an inode, as istat lists its sectors.
inline std::vector<uint32_t> istatclusters(const std::string &img, long inode)
{
    itest::tsklayout lay = itest::tsklayoutof(img);
    std::string st = vxshout("istat '" + img + "' " + std::to_string(inode));
    std::vector<uint32_t> v;
    size_t p = st.find("\nSectors:\n");
    if (p == std::string::npos) return v;
    std::istringstream ss(st.substr(p + 10));
    for (long s; ss >> s;) {
        if (s < lay.clusterarea) continue;
        uint32_t c = (uint32_t)((s - lay.clusterarea) / lay.clustsecs + 2);
        if (v.empty() || v.back() != c) v.push_back(c);
    }
    return v;
}

}  // namespace rtest
