// The pause of the range display, read from the waits it asks the BIOS for: a digit
// typed during the display sets the keyboard polls between two steps, one millisecond
// each, whatever the machine's speed.
#include "capture.h"
#include "diag/alloc.h"
#include "diskio/buffers.h"
#include "diskio/diskio.h"
#include "support/images.h"
#include <map>

namespace {

// The waits asked for at each sector, and their length.
std::map<uint32_t, int> polls;
uint64_t waited;
void recordwait(uint32_t usec)
{
    polls[sector]++;
    waited += usec;
}

class range : public displaytest {
protected:
    void SetUp() override
    {
        displaytest::SetUp();
        bios_sleep = recordwait;
    }
    void TearDown() override
    {
        bios_sleep = saved;
        displaytest::TearDown();
    }
    // A clean program with the drive logged as at start, on sector 100; 106 is not ready
    // (the display's end).
    void start(const char *keys)
    {
        displaytest::SetUp();
        polls.clear();
        waited = 0;
        char err[256] = "";
        ASSERT_EQ(drive_mount('A', vxsharedfloppy().c_str(), "bad=106:2", err, sizeof err), 0)
            << err;
        ASSERT_LT(diskio(LOG_DRIVE, 1, nullptr), 0);
        secbuf = (uint8_t *)alloc(1, diskinfo.secsize);
        undobuf = (uint8_t *)alloc(1, diskinfo.secsize);
        ASSERT_EQ(diskio(SET_SECTOR, 100, secbuf), 0);
        ASSERT_EQ(keys_script(keys, err, sizeof err), 0) << err;
    }
    void (*saved)(uint32_t) = bios_sleep;
};

TEST_F(range, DigitSetsThePolls)
{
    // digit typed, polls between the later steps
    struct row { const char *keys; int polls; } rows[] = {
        {"<busy>0", 1}, {"<busy>1", 51}, {"<busy>4", 201}, {"<busy>9", 451},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.keys);
        start(r.keys);
        rangecmd('r');
        // The digit comes at the first poll, after sector 101 was shown: that pause is
        // still the one in effect before; every step after it has the new one.
        std::map<uint32_t, int> want = {{101, 200}, {102, r.polls}, {103, r.polls},
                                        {104, r.polls}, {105, r.polls}};
        EXPECT_EQ(polls, want);
        EXPECT_EQ(waited, 1000u * (200 + 4 * r.polls));
        EXPECT_EQ(rangedelay, r.polls);                  // kept for the next range display
        EXPECT_NE(out().find("Drive Not Ready"), std::string::npos) << out();
    }
}

}  // namespace
