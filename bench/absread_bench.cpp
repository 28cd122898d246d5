// Reads every sector of a sparse 2000 MiB FAT16 image once, one sector per INT 25h call
// (large-partition form) in order, and compares it with a plain sequential read of the
// same file in 1 MiB blocks, in the same run. Targets: at most 1.5 times the plain read,
// peak RSS under 32 MB.
#include "platform/media/disk.h"
#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/machine.h"
#include "platform/memory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// One pass of single-sector reads; returns seconds, adds to sum so nothing is skipped.
double sectorpass(uint32_t n, uint16_t ss, uint64_t *sum) {
    const uint16_t seg = 0x5000, off = 0;
    uint8_t pk[10] = {0, 0, 0, 0, 1, 0, (uint8_t)off, (uint8_t)(off >> 8), (uint8_t)seg, (uint8_t)(seg >> 8)};
    const uint8_t *buf = mem_ptr(seg, off);
    double t = now();
    for (uint32_t s = 0; s < n; s++) {
        pk[0] = (uint8_t)s; pk[1] = (uint8_t)(s >> 8); pk[2] = (uint8_t)(s >> 16); pk[3] = (uint8_t)(s >> 24);
        uint8_t al;
        if (dos_absreadbig(2, pk, &al)) {
            fprintf(stderr, "absread_bench: sector %u failed with %u\n", s, al);
            exit(1);
        }
        *sum += buf[s % ss];
    }
    return now() - t;
}

double filepass(const std::string &path, uint64_t *sum) {
    std::vector<uint8_t> buf(1 << 20);
    double t = now();
    int fd = open(path.c_str(), O_RDONLY);
    ssize_t r;
    uint64_t k = 0;
    while ((r = read(fd, buf.data(), buf.size())) > 0) *sum += buf[(k++ * 4099) % (size_t)r];
    close(fd);
    return now() - t;
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir = argc > 1 ? argv[1] : "/tmp";
    std::string img = dir + "/absread_bench.img";
    std::string cmd = "rm -f '" + img + "' && truncate -s 2000M '" + img +
                      "' && mkfs.fat -F 16 -s 64 '" + img + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0) {
        fprintf(stderr, "absread_bench: could not make %s\n", img.c_str());
        return 1;
    }
    char err[512];
    if (drive_mount('C', img.c_str(), "ro", err, sizeof err)) {
        fprintf(stderr, "absread_bench: %s\n", err);
        return 1;
    }
    uint32_t n = drv_sectors(2);
    uint16_t ss = drv_secsize(2);
    uint64_t sum = 0;
    filepass(img, &sum);                                  // warm the host's page cache
    double best_s = 1e9, best_f = 1e9;
    for (int round = 0; round < 3; round++) {
        double s = sectorpass(n, ss, &sum), f = filepass(img, &sum);
        if (s < best_s) best_s = s;
        if (f < best_f) best_f = f;
    }
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    cachestats cs = cache_stats();
    double ratio = best_s / best_f, rss = ru.ru_maxrss / 1024.0;
    printf("drive: %u sectors of %u bytes (%.0f MiB)\n", n, ss, (double)n * ss / (1 << 20));
    printf("one sector per INT 25h call: %.3f s (%.0f ns per call)\n", best_s, best_s * 1e9 / n);
    printf("sequential 1 MiB reads:      %.3f s\n", best_f);
    printf("ratio: %.2f (target <= 1.5) %s\n", ratio, ratio <= 1.5 ? "ok" : "MISSED");
    printf("peak RSS: %.1f MB (target < 32) %s\n", rss, rss < 32 ? "ok" : "MISSED");
    printf("cache: %llu hits, %llu misses, %llu bytes read from the image (checksum %llu)\n",
           (unsigned long long)cs.hits, (unsigned long long)cs.misses,
           (unsigned long long)cs.bytesread, (unsigned long long)(sum & 0xFF));
    dos_reset();
    unlink(img.c_str());
    return ratio <= 1.5 && rss < 32 ? 0 : 2;
}
