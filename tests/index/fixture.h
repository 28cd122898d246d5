// In-process file-index tests: a drive image made by mkfs.fat and mtools, mounted and
// logged as at start, with the console captured; and the truth The Sleuth Kit reads
// from the same image.
#pragma once
#include "diskio/fixture.h"
#include "diskio/position.h"
#include "display/display.h"
#include "index/fat.h"
#include "index/fileindex.h"
#include "index/track.h"
#include "listing/listing.h"
#include "main/commands.h"
#include <map>
#include <sstream>
#include <vector>

namespace itest {

using dtest::out;

inline int capputc(int c)
{
    out += (char)c;
    return c;
}

// Shell commands on an image: mtools without its geometry check.
inline void mt(const std::string &img, const std::string &cmds)
{
    std::string all = "export MTOOLS_SKIP_CHECK=1; set -e; I='" + img + "'; " + cmds;
    ASSERT_EQ(vxsh(all), 0) << cmds;
}

// Little-endian bytes of a value.
inline std::string le(uint32_t v, int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s += (char)(v >> (8 * i));
    return s;
}

// FAT12 entry n: even n the low 12 bits of the word at 3n/2, odd n the high 12 of (3n-1)/2.
inline void put12(std::string &fat, uint16_t n, uint16_t v)
{
    size_t at = n & 1 ? (3u * n - 1) / 2 : 3u * n / 2;
    uint16_t w = (uint16_t)((uint8_t)fat[at] | (uint8_t)fat[at + 1] << 8);
    w = n & 1 ? (uint16_t)((w & 0x000F) | v << 4) : (uint16_t)((w & 0xF000) | (v & 0x0FFF));
    fat[at] = (char)w;
    fat[at + 1] = (char)(w >> 8);
}

// The 1.44 MB floppy of mkfs.fat: the first FAT at sector 1, the root at 19, cluster 2 at 33.
enum : uint32_t { FLOPPYFAT = 512, FLOPPYROOT = 19 * 512 };
inline uint32_t floppyclust(uint16_t c) { return (33u + c - 2) * 512; }

// Sets FAT12 entries of a floppy image's first FAT.
inline void floppyfat(const std::string &img, std::initializer_list<std::pair<uint16_t, uint16_t>> e)
{
    std::string f = readbytes(img, FLOPPYFAT, 9 * 512);
    for (auto [n, v] : e) put12(f, n, v);
    vxpatch(img, FLOPPYFAT, f);
}

// Sets the start cluster of the directory entry at a byte offset of the image.
inline void setstart(const std::string &img, uint32_t entry, uint16_t start)
{
    vxpatch(img, entry + 26, le(start, 2));
}

struct Index : dtest::Disk {
    void SetUp() override { clean(); }
    // The whole reset again (a row of a table starts from it too), the console captured.
    void clean()
    {
        dtest::Disk::clean();
        cputc = capputc;
        setvalue("display", 0);
    }
    void TearDown() override
    {
        if (indexbuilt) freeindex();
        if (tracking) trackfile(nullptr, 0);
        dtest::Disk::TearDown();
    }
    // Mounts the image on A: and logs it; false when that failed.
    bool logged(const std::string &img, const char *opts = "")
    {
        char err[256] = {0};
        if (drive_mount('A', img.c_str(), opts, err, sizeof err) != 0) {
            ADD_FAILURE() << err;
            return false;
        }
        int r = first(1);
        EXPECT_LT(r, 0) << out;
        return r < 0;
    }
    // Logs the image and builds the index as start-up does with +f; its result.
    int build(const std::string &img, const char *opts = "")
    {
        if (!logged(img, opts)) return -1;
        setvalue("files", 1);
        out.clear();
        return indexdrive();
    }
    // The status line of a cluster's first sector.
    std::string statusof(uint32_t c)
    {
        out.clear();
        sector = clustsector(c);
        physpos(sector);
        statusline();
        return out;
    }
    // The record whose path is p (1 .. nfiles - 1), or 0.
    uint32_t recordof(const std::string &p)
    {
        for (uint32_t n = 1; n < nfiles; n++)
            if (p == filepath(n)) return n;
        return 0;
    }
};

// ---- The Sleuth Kit ---------------------------------------------------------------------

struct tskentry {
    std::string path;           // fls -p: long names, '/' between them
    long inode = 0;
    bool dir = false;
    std::string name;           // istat's Name: the short name
    uint32_t size = 0;
    std::vector<uint32_t> clusters;   // in chain order
};

struct tsklayout { long clusterarea = -1; long clustsecs = 1; long maxclust = -1; };

inline tsklayout tsklayoutof(const std::string &img)
{
    std::string o = vxshout("fsstat '" + img + "'");
    tsklayout t;
    long secsize = 0, clustbytes = 0;
    size_t p = o.find("** Cluster Area: ");
    if (p != std::string::npos) sscanf(o.c_str() + p, "** Cluster Area: %ld", &t.clusterarea);
    p = o.find("Sector Size: ");
    if (p != std::string::npos) sscanf(o.c_str() + p, "Sector Size: %ld", &secsize);
    p = o.find("Cluster Size: ");
    if (p != std::string::npos) sscanf(o.c_str() + p, "Cluster Size: %ld", &clustbytes);
    p = o.find("Total Cluster Range: ");
    if (p != std::string::npos) sscanf(o.c_str() + p, "Total Cluster Range: 2 - %ld", &t.maxclust);
    if (secsize) t.clustsecs = clustbytes / secsize;
    return t;
}

// Every allocated file and directory fls -r -p lists (no deleted entries, no label, none
// of the virtual ones), with istat's short name, size and clusters.
inline std::vector<tskentry> tskentries(const std::string &img)
{
    tsklayout lay = tsklayoutof(img);
    std::vector<tskentry> v;
    std::istringstream ls(vxshout("fls -r -p '" + img + "'"));
    std::string line;
    while (std::getline(ls, line)) {
        if (line.size() < 4 || line[1] != '/' || line[0] == 'v' || line[0] == 'V') continue;
        size_t tab = line.find('\t'), colon = line.find(':');
        if (tab == std::string::npos || colon == std::string::npos) continue;
        std::string head = line.substr(0, colon);
        if (head.find('*') != std::string::npos) continue;              // deleted
        if (line.find("(Volume Label Entry)") != std::string::npos) continue;
        tskentry e;
        e.dir = line[0] == 'd';
        e.inode = atol(head.c_str() + head.rfind(' ') + 1);
        e.path = line.substr(tab + 1);
        std::string st = vxshout("istat '" + img + "' " + std::to_string(e.inode));
        size_t p = st.find("\nName: ");
        if (p != std::string::npos) e.name = st.substr(p + 7, st.find('\n', p + 7) - p - 7);
        p = st.find("\nSize: ");
        if (p != std::string::npos) e.size = (uint32_t)atol(st.c_str() + p + 7);
        p = st.find("\nSectors:\n");
        if (p != std::string::npos) {
            std::istringstream ss(st.substr(p + 10));
            long s;
            // one cluster's sectors come one after another
            while (ss >> s) {
                if (s < lay.clusterarea) continue;      // 0: past the file's size
                uint32_t c = (uint32_t)((s - lay.clusterarea) / lay.clustsecs + 2);
                if (e.clusters.empty() || e.clusters.back() != c) e.clusters.push_back(c);
            }
        }
        v.push_back(e);
    }
    return v;
}

// The path of each entry as the index names it: short names, a backslash before each.
inline std::map<std::string, std::string> shortpaths(const std::vector<tskentry> &v)
{
    std::map<std::string, std::string> shortof, full;
    for (const tskentry &e : v) shortof[e.path] = e.name;
    for (const tskentry &e : v) {
        std::string s, prefix;
        size_t from = 0;
        for (;;) {
            size_t slash = e.path.find('/', from);
            prefix = e.path.substr(0, slash);
            s += "\\" + shortof[prefix];
            if (slash == std::string::npos) break;
            from = slash + 1;
        }
        full[e.path] = s;
    }
    return full;
}

} // namespace itest
