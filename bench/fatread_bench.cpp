// Reads a 4 MiB file of a FAT16 image through DOS, once in 512-byte reads and once in
// 32 KiB reads, in the same run (the image dense, made with cp --sparse=never, and in
// the host's page cache). Target: the 512-byte reads take at most 1.5 times as long.
#include "platform/dos.h"
#include "platform/machine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

constexpr uint32_t FILEBYTES = 4u << 20;

// One pass over the file in reads of n bytes; seconds. Adds to sum so nothing is skipped.
double pass(uint16_t n, uint64_t *sum) {
    std::vector<uint8_t> buf(n);
    double t = now();
    int h;
    if (dos_open("C:\\DATA.BIN", OPEN_READ, &h)) {
        fprintf(stderr, "fatread_bench: cannot open the file\n");
        exit(1);
    }
    uint32_t total = 0;
    uint16_t got;
    while (dos_read(h, buf.data(), n, &got) == 0 && got) {
        total += got;
        *sum += buf[got - 1];
    }
    dos_close(h);
    double s = now() - t;
    if (total != FILEBYTES) {
        fprintf(stderr, "fatread_bench: read %u bytes, not %u\n", total, FILEBYTES);
        exit(1);
    }
    return s;
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir = argc > 1 ? argv[1] : "/tmp";
    std::string sparse = dir + "/fatread_bench.sparse", img = dir + "/fatread_bench.img";
    std::string data = dir + "/fatread_bench.data";
    std::string cmd = "rm -f '" + sparse + "' '" + img + "' && truncate -s 64M '" + sparse +
                      "' && mkfs.fat -F 16 '" + sparse + "' >/dev/null && head -c " +
                      std::to_string(FILEBYTES) + " /dev/urandom > '" + data +
                      "' && MTOOLS_SKIP_CHECK=1 mcopy -i '" + sparse + "' '" + data +
                      "' ::DATA.BIN && cp --sparse=never '" + sparse + "' '" + img + "'";
    if (std::system(cmd.c_str()) != 0) {
        fprintf(stderr, "fatread_bench: could not make %s\n", img.c_str());
        return 1;
    }
    char err[512];
    if (drive_mount('C', img.c_str(), "ro", err, sizeof err)) {
        fprintf(stderr, "fatread_bench: %s\n", err);
        return 1;
    }
    uint64_t sum = 0;
    pass(32768, &sum);                                    // into the page cache and the windows
    double best_small = 1e9, best_big = 1e9;
    for (int round = 0; round < 20; round++) {
        double s = pass(512, &sum), b = pass(32768, &sum);
        if (s < best_small) best_small = s;
        if (b < best_big) best_big = b;
    }
    double ratio = best_small / best_big;
    printf("file: %u bytes\n", FILEBYTES);
    printf("512-byte reads:  %.4f s (%.0f ns per read)\n", best_small,
           best_small * 1e9 / (FILEBYTES / 512));
    printf("32 KiB reads:    %.4f s (%.0f ns per read)\n", best_big,
           best_big * 1e9 / (FILEBYTES / 32768));
    printf("ratio: %.2f (target <= 1.5) %s (checksum %llu)\n", ratio, ratio <= 1.5 ? "ok" : "MISSED",
           (unsigned long long)(sum & 0xFF));
    dos_reset();
    unlink(sparse.c_str());
    unlink(img.c_str());
    unlink(data.c_str());
    return ratio <= 1.5 ? 0 : 2;
}
