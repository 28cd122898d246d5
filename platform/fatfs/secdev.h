// The sector device the FAT driver works on. Two back-ends: a drive of the DOS drive
// table (made by the DOS layer, which owns the drives) and a disk held in memory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/media/criterr.h"

struct secdev {
    uint32_t secsize = 512;        // bytes per sector
    uint32_t sectors = 0;          // sectors of the device
    virtual ~secdev() = default;
    // MEDIA_OK or a media failure. A write is not durable until sync returns MEDIA_OK.
    virtual int read(uint32_t lba, uint32_t n, void *buf) = 0;
    virtual int write(uint32_t lba, uint32_t n, const void *buf) = 0;
    virtual int sync() = 0;
    // Counts every write to the medium, by the driver or by anyone else (the editor's
    // sector writes): what the driver remembered holds while the count is unchanged.
    virtual uint64_t changes() = 0;
};

// A disk held in a byte buffer (the demo disk, the builder's images).
struct memdev final : secdev {
    uint8_t *img;
    size_t size;
    uint64_t count = 1;
    memdev(uint8_t *image, size_t bytes, uint32_t sectorsize)
        : img(image), size(bytes) {
        secsize = sectorsize;
        sectors = (uint32_t)(bytes / sectorsize);
    }
    int read(uint32_t lba, uint32_t n, void *buf) override;
    int write(uint32_t lba, uint32_t n, const void *buf) override;
    int sync() override { return MEDIA_OK; }
    uint64_t changes() override { return count; }
};
