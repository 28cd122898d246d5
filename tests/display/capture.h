// In-process display tests: the console hooks write into a string, the drive model is
// filled by hand.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/console.h"
#include "diskio/diskinfo.h"
#include "diskio/errors.h"
#include "diskio/position.h"
#include "display/display.h"
#include "index/fileindex.h"
#include "index/track.h"
#include "support/capture.h"
#include "support/reset.h"
#include "main/state.h"
#include "platform/machine.h"
#include "platform/memory.h"

// The shared capture under the names these tests first had.
inline std::string &captured() { return vxcaptured(); }
inline int capputc(int c) { return vxcapputc(c); }
inline constexpr cprint_fn capprint = vxcapprint;

// A drive model as logging derives it.
inline void setdrive(uint16_t secsize, uint16_t clustsecs, uint16_t ressecs, uint16_t nfats,
                     uint16_t rootents, uint32_t nsectors, uint16_t fatsecs,
                     uint16_t tracksecs = 18, uint16_t nheads = 2)
{
    drivemodel &d = diskinfo;
    d.drive = 1;
    d.secsize = secsize;
    d.clustsecs = clustsecs;
    d.ressecs = ressecs;
    d.nfats = nfats;
    d.rootents = rootents;
    d.nsectors = nsectors;
    d.fatsecs = fatsecs;
    d.tracksecs = tracksecs;
    d.nheads = nheads;
    d.hidden = 0;
    d.rootsecs = (uint16_t)(rootents / (secsize / 32));
    d.rootsec = (uint16_t)(ressecs + nfats * fatsecs);
    d.dirend = (uint16_t)(d.rootsecs + nfats * fatsecs + ressecs - 1);
    d.clustbytes = (uint16_t)(secsize * clustsecs);
    d.disksize = (uint32_t)secsize * nsectors;
    d.maxclust = (uint16_t)((nsectors - (d.dirend + 1u)) / clustsecs + 1);
    d.maxtrack = (uint16_t)(nsectors / tracksecs / nheads - 1);
    d.fatbits = d.maxclust < 0x1000 ? 12 : 16;
}

// The 1.44 MB floppy.
inline void setfloppy() { setdrive(512, 1, 1, 2, 224, 2880, 9); }

inline void gosector(uint32_t s)
{
    sector = s;
    physpos(s);
}

class displaytest : public vxprogram {
protected:
    void SetUp() override
    {
        vxprogram::SetUp();
        setio(2);
        vxcapture();
        setvalue("filter", 1);      // the character column through cputc as well
    }
    std::string out() { return vxcaptured(); }
    void clear() { vxcaptured().clear(); }
    // Unlike vxlines, a text that ends in a newline ends in an empty line.
    static std::vector<std::string> lines(const std::string &s)
    {
        std::vector<std::string> v;
        std::string cur;
        for (char c : s) {
            if (c == '\n') { v.push_back(cur); cur.clear(); }
            else cur += c;
        }
        v.push_back(cur);
        return v;
    }
};
