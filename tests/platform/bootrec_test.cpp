// The boot-record decoder: which check refuses which field, in which order, and the
// layout of what it accepts.
#include "platform/fatfs/bootrec.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

struct patch { int off, n; uint32_t v; };

// The 1.44 MB floppy's BPB with fields changed.
std::vector<uint8_t> bpb(const std::vector<patch> &p) {
    std::vector<uint8_t> b(512, 0);
    const std::vector<patch> floppy = {{0x0B, 2, 512}, {0x0D, 1, 1}, {0x0E, 2, 1}, {0x10, 1, 2},
                                       {0x11, 2, 224}, {0x13, 2, 2880}, {0x16, 2, 9},
                                       {0x18, 2, 18}, {0x1A, 2, 2}};
    for (const std::vector<patch> *list : {&floppy, &p})
        for (const patch &x : *list)
            for (int i = 0; i < x.n; i++) b[x.off + i] = (uint8_t)(x.v >> 8 * i);
    return b;
}

TEST(BootRecord, ChecksAndTheirOrder) {
    // name, fields changed, the layout's fault, the geometry's fault
    struct row { const char *name; std::vector<patch> p; int layout, geometry; };
    const row rows[] = {
        {"floppy", {}, BOOT_OK, BOOT_OK},
        {"secsize256", {{0x0B, 2, 256}}, BOOT_SECSIZE, BOOT_OK},
        {"secsize1536", {{0x0B, 2, 1536}}, BOOT_SECSIZE, BOOT_OK},
        {"spc0", {{0x0D, 1, 0}}, BOOT_CLUSTER, BOOT_OK},
        {"spc3", {{0x0D, 1, 3}}, BOOT_CLUSTER, BOOT_OK},
        {"noreserved", {{0x0E, 2, 0}}, BOOT_RESERVED, BOOT_OK},
        {"nofat", {{0x10, 1, 0}}, BOOT_NOFAT, BOOT_OK},
        {"fatsecs0", {{0x16, 2, 0}}, BOOT_FATSIZE, BOOT_OK},
        {"nosectors", {{0x13, 2, 0}}, BOOT_NOSECTORS, BOOT_OK},
        {"nodata", {{0x13, 2, 33}}, BOOT_NODATA, BOOT_OK},
        {"onecluster", {{0x13, 2, 34}}, BOOT_OK, BOOT_OK},
        {"heads0", {{0x1A, 2, 0}}, BOOT_OK, BOOT_HEADS},
        {"tracks0", {{0x18, 2, 0}}, BOOT_OK, BOOT_TRACK},
        {"tracksheads0", {{0x18, 4, 0}}, BOOT_OK, BOOT_TRACK},   // the first check that fails
        {"first", {{0x0B, 2, 0}, {0x0D, 1, 0}, {0x1A, 2, 0}}, BOOT_SECSIZE, BOOT_HEADS},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> b = bpb(r.p);
        bootrec d;
        boot_decode(b.data(), &d);
        EXPECT_EQ(d.layout, r.layout) << boot_why(d.layout);
        EXPECT_EQ(d.geometry, r.geometry) << boot_why(d.geometry);
        EXPECT_EQ(boot_fieldsok(d), r.layout == BOOT_OK || r.layout == BOOT_NODATA);
        if (r.layout != BOOT_OK) {
            EXPECT_STRNE(boot_why(d.layout), boot_why(BOOT_OK));
        }
    }
}

TEST(BootRecord, LayoutAndTheUsableClusters) {
    // name, fields changed, root sector, data sector, clusters, FAT width, highest cluster
    struct row { const char *name; std::vector<patch> p; uint32_t rootsec, datasec, clusters;
                 int bits; uint32_t maxclust; };
    const row rows[] = {
        {"floppy", {}, 19, 33, 2847, 12, 2848},
        // a root whose entries do not fill its last sector still takes it
        {"root20", {{0x11, 2, 20}}, 19, 21, 2859, 12, 2860},
        // more clusters than a 9-sector FAT12 has entries for: only those are used
        {"bigdisk", {{0x13, 2, 0}, {0x20, 4, 9000}}, 19, 33, 8967, 16, 2303},
        // more clusters than FAT16 can number: the rest of the disk is left alone
        {"toomany", {{0x13, 2, 0}, {0x20, 4, 200000}, {0x16, 2, 400}}, 801, 815, 199185, 16, 65525},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> b = bpb(r.p);
        bootrec d;
        boot_decode(b.data(), &d);
        ASSERT_EQ(d.layout, BOOT_OK);
        EXPECT_EQ(d.rootsec, r.rootsec);
        EXPECT_EQ(d.datasec, r.datasec);
        EXPECT_EQ(d.clusters, r.clusters);
        EXPECT_EQ(d.fatbits, r.bits);
        EXPECT_EQ(d.maxclust, r.maxclust);
    }
}

// FAT32: its fields, the checks of its root cluster and records, and its layout.
TEST(BootRecord, Fat32FieldsChecksAndLayout) {
    // 64 MB of 512-byte sectors as mkfs.fat -F 32 lays them out: 32 reserved sectors,
    // two FATs of 1009 sectors, the root in cluster 2, FSInfo in 1, the backup in 6.
    const std::vector<patch> fat32 = {{0x11, 2, 0}, {0x13, 2, 0}, {0x15, 1, 0xF8}, {0x16, 2, 0},
                                      {0x0E, 2, 32}, {0x20, 4, 131072}, {0x24, 4, 1009},
                                      {0x2C, 4, 2}, {0x30, 2, 1}, {0x32, 2, 6}};
    // name, fields changed after those, the three results, whether it is FAT32
    struct row { const char *name; std::vector<patch> p; int layout, geometry, records; int fat32; };
    const row rows[] = {
        {"fat32", {}, BOOT_OK, BOOT_OK, BOOT_OK, 1},
        {"root in cluster 0", {{0x2C, 4, 0}}, BOOT_ROOTCLUS, BOOT_OK, BOOT_OK, 1},
        {"root past the last cluster", {{0x2C, 4, 129024}}, BOOT_ROOTCLUS, BOOT_OK, BOOT_OK, 1},
        {"root in the last cluster", {{0x2C, 4, 129023}}, BOOT_OK, BOOT_OK, BOOT_OK, 1},
        {"FSInfo in the FAT", {{0x30, 2, 32}}, BOOT_OK, BOOT_OK, BOOT_FSINFO, 1},
        {"no FSInfo", {{0x30, 2, 0xFFFF}}, BOOT_OK, BOOT_OK, BOOT_OK, 1},
        {"backup on FSInfo", {{0x32, 2, 1}}, BOOT_OK, BOOT_OK, BOOT_BKBOOT, 1},
        {"backup in the FAT", {{0x32, 2, 40}}, BOOT_OK, BOOT_OK, BOOT_BKBOOT, 1},
        {"no backup", {{0x32, 2, 0}}, BOOT_OK, BOOT_OK, BOOT_OK, 1},
        {"fewer than 65525 clusters", {{0x20, 4, 2050 + 65524}}, BOOT_OK, BOOT_OK, BOOT_FEWCLUST, 1},
        {"65525 clusters", {{0x20, 4, 2050 + 65525}}, BOOT_OK, BOOT_OK, BOOT_OK, 1},
        {"records unchecked on a bad layout", {{0x0E, 2, 0}, {0x30, 2, 32}}, BOOT_RESERVED, BOOT_OK,
         BOOT_OK, 1},
        {"both FAT sizes 0", {{0x24, 4, 0}}, BOOT_FATSIZE, BOOT_OK, BOOT_OK, 0},
        // a FAT16 that lost its FAT size: its extended fields are no FAT32 FAT size
        {"root entries: no FAT32", {{0x11, 2, 512}}, BOOT_FATSIZE, BOOT_OK, BOOT_OK, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<patch> all = fat32;
        all.insert(all.end(), r.p.begin(), r.p.end());
        std::vector<uint8_t> b = bpb(all);
        bootrec d;
        boot_decode(b.data(), &d);
        EXPECT_EQ(d.layout, r.layout) << boot_why(d.layout);
        EXPECT_EQ(d.geometry, r.geometry) << boot_why(d.geometry);
        EXPECT_EQ(d.records, r.records) << boot_why(d.records);
        EXPECT_EQ(d.fat32, r.fat32);
        if (r.records != BOOT_OK) {
            EXPECT_STRNE(boot_why(d.records), boot_why(BOOT_OK));
        }
    }
    std::vector<uint8_t> b = bpb(fat32);
    bootrec d;
    boot_decode(b.data(), &d);
    EXPECT_EQ(d.fatsecs, 1009u);
    EXPECT_EQ(d.rootsecs, 0u);
    EXPECT_EQ(d.datasec, 32u + 2 * 1009);
    EXPECT_EQ(d.clusters, 129022u);
    EXPECT_EQ(d.fatbits, 32);
    EXPECT_EQ(d.maxclust, 129023u);
    EXPECT_EQ(d.rootclus, 2u);
    // A FAT smaller than the data area: only the clusters it has entries for.
    b = bpb([&] { auto p = fat32; p.push_back({0x24, 4, 500}); return p; }());
    boot_decode(b.data(), &d);
    EXPECT_EQ(d.maxclust, 500u * 128 - 1);
}

}  // namespace
