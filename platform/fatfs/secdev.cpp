// The memory back-end of the sector device.
#include "platform/fatfs/secdev.h"

#include <cstring>

int memdev::read(uint32_t lba, uint32_t n, void *buf) {
    // Compared by subtraction because lba + n can wrap: lba 0xFFFFFFFF with n 2 would sum to 1 and
    // pass.
    if (lba > sectors || n > sectors - lba) return MEDIA_NOTFOUND;
    if (n) std::memcpy(buf, img + (size_t)lba * secsize, (size_t)n * secsize);
    return MEDIA_OK;
}

int memdev::write(uint32_t lba, uint32_t n, const void *buf) {
    if (lba > sectors || n > sectors - lba) return MEDIA_NOTFOUND;
    if (n) std::memcpy(img + (size_t)lba * secsize, buf, (size_t)n * secsize);
    // Tells views taken earlier that their cached sectors may be stale.
    count++;
    return MEDIA_OK;
}
