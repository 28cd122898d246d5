// The order in which the FAT driver brings a file onto the medium: nothing flushed while
// it is written; at close the data, the FAT copies and the entry, each flushed before the
// next; a truncation frees its clusters last. A flush that fails fails the close, and
// nothing after it is written.
#include "platform/fatfs/fatbuild.h"
#include "platform/fatfs/fatfile.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A disk in memory that writes down what reaches it: D data, F a FAT, R the root, and S
// a flush; the flush numbered failsync fails.
struct recorder final : secdev {
    std::vector<uint8_t> &img;
    uint32_t fatsec, rootsec, datasec;
    std::string log;
    int syncs = 0, failsync = -1;
    uint64_t count = 1;
    recorder(std::vector<uint8_t> &image, const fbvol &v)
        : img(image), fatsec(v.l.res), rootsec(v.rootsec), datasec(v.datasec) {
        secsize = v.l.secsize;
        sectors = (uint32_t)(image.size() / secsize);
    }
    int read(uint32_t lba, uint32_t n, void *buf) override {
        std::memcpy(buf, img.data() + (size_t)lba * secsize, (size_t)n * secsize);
        return MEDIA_OK;
    }
    int write(uint32_t lba, uint32_t n, const void *buf) override {
        std::memcpy(img.data() + (size_t)lba * secsize, buf, (size_t)n * secsize);
        char kind = lba >= datasec ? 'D' : lba >= rootsec ? 'R' : lba >= fatsec ? 'F' : 'B';
        if (log.empty() || log.back() != kind) log += kind;   // runs of one kind as one letter
        count++;
        return MEDIA_OK;
    }
    int sync() override {
        log += 'S';
        return syncs++ == failsync ? MEDIA_WRITEFAULT : MEDIA_OK;
    }
    uint64_t changes() override { return count; }
};

const uint8_t NAME[11] = {'F', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 'B', 'I', 'N'};

struct FatOrder : ::testing::Test {
    std::vector<uint8_t> img;
    fbvol v;
    dostime t = fb_time(2004, 5, 6, 7, 8, 10);
    void SetUp() override {
        fatlayout l;                                 // the 1.44 MB floppy
        ASSERT_EQ(fb_format(img, l, "TESTOEM", nullptr, 1, &v), FE_OK);
    }
};

TEST_F(FatOrder, CloseFlushesDataThenFatThenEntry) {
    recorder dev(img, v);
    ffdrive d;
    d.dev = &dev;
    fffile f;
    ASSERT_EQ(ff_create(d, 0, NAME, 0, t, &f), FE_OK);
    EXPECT_EQ(dev.log, "RS");                        // the new entry is on the medium
    dev.log.clear();
    std::vector<uint8_t> data(5 * 512 + 7, 'q');
    for (size_t at = 0; at < data.size(); at += 512) {
        uint32_t done;
        ASSERT_EQ(ff_write(f, data.data() + at, (uint32_t)std::min<size_t>(512, data.size() - at), &done),
                  FE_OK);
    }
    EXPECT_EQ(dev.log, "D");                         // data only, and no flush
    dev.log.clear();
    ASSERT_EQ(ff_close(f, t), FE_OK);
    EXPECT_EQ(dev.log, "SFSRS");

    // Cut to one cluster: the entry shrinks before the clusters are let go.
    ASSERT_EQ(ff_open(d, 0, NAME, FF_RDWR, &f), FE_OK);
    f.pos = 100;
    uint32_t done;
    ASSERT_EQ(ff_write(f, nullptr, 0, &done), FE_OK);
    dev.log.clear();
    ASSERT_EQ(ff_close(f, t), FE_OK);
    EXPECT_EQ(dev.log, "SFSRSFS");
    EXPECT_TRUE(d.reserved.empty());
}

TEST_F(FatOrder, AFailedFlushFailsTheCloseAndStopsIt) {
    // the flush of the data, of the FAT, of the entry
    for (int failing = 0; failing < 3; failing++) {
        SCOPED_TRACE(failing);
        SetUp();
        recorder dev(img, v);
        ffdrive d;
        d.dev = &dev;
        fffile f;
        ASSERT_EQ(ff_create(d, 0, NAME, 0, t, &f), FE_OK);
        uint32_t done;
        ASSERT_EQ(ff_write(f, "abc", 3, &done), FE_OK);
        dev.log.clear();
        dev.syncs = 0;
        dev.failsync = failing;
        EXPECT_EQ(ff_close(f, t), FE_DEVICE + CRIT_WRITEFAULT);
        EXPECT_EQ(dev.log, std::string("SFSRS").substr(0, 2 * failing + 1));
        EXPECT_TRUE(d.reserved.empty());             // the clusters are not held for ever
    }
}

}  // namespace
