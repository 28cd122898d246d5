// A 4 MiB host file put onto a dense FAT16 image drive through the DOS services (opened
// on the host path, created on C:, copied in writes of 65024 bytes, closed), with verify
// (the default) and with noverify, against mcopy of the same file and mcopy followed by
// fdatasync of the image: each a process of its own, run in turn, eleven rounds, medians.
// Targets: with verify at most 2 times mcopy + fdatasync; with noverify at most 1.5
// times mcopy.
//   put_bench [DIR]                       the image and the file are made in DIR (/var/tmp)
//   put_bench --put IMAGE OPTIONS FILE    one put (the measured process)
#include "benchrun.h"
#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/machine.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t FILEBYTES = 4u << 20;
constexpr int ROUNDS = 11;

int putone(const char *img, const char *opts, const char *file) {
    char err[512];
    if (drive_mount('C', img, opts, err, sizeof err)) {
        fprintf(stderr, "put_bench: %s\n", err);
        return 1;
    }
    int in, out;
    if (dos_open(file, OPEN_READ, &in) || dos_create("C:\\DATA.BIN", 0, &out)) return 2;
    std::vector<uint8_t> buf(65024);
    for (;;) {
        uint16_t got = 0, put = 0;
        if (dos_read(in, buf.data(), (uint16_t)buf.size(), &got)) return 3;
        if (got == 0) break;
        if (dos_write(out, buf.data(), got, &put) || put != got) return 4;
    }
    if (dos_close(out) || dos_close(in)) return 5;
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 5 && std::string(argv[1]) == "--put") return putone(argv[2], argv[3], argv[4]);
    std::string dir = argc > 1 ? argv[1] : "/var/tmp";
    std::string img = dir + "/put_bench.img", file = dir + "/put_bench.bin";
    std::string make = "rm -f '" + img + "' && truncate -s 64M '" + img + ".sparse' && mkfs.fat -F 16 '" +
                       img + ".sparse' >/dev/null && cp --sparse=never '" + img + ".sparse' '" + img +
                       "' && rm -f '" + img + ".sparse' && head -c " + std::to_string(FILEBYTES) +
                       " /dev/urandom > '" + file + "'";
    if (std::system(make.c_str()) != 0) {
        fprintf(stderr, "put_bench: could not make the image\n");
        return 1;
    }
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0) printf("load average %.1f on %ld CPUs\n", load[0], sysconf(_SC_NPROCESSORS_ONLN));
    std::string me = benchself();
    std::vector<double> verify, noverify, mcopy, mcopysync;
    const std::vector<std::string> env = {"MTOOLS_SKIP_CHECK=1"};
    for (int round = 0; round < ROUNDS; round++) {
        verify.push_back(runmust({me, "--put", img, "", file}, env).secs);
        noverify.push_back(runmust({me, "--put", img, "noverify", file}, env).secs);
        mcopy.push_back(runmust({"mcopy", "-o", "-i", img, file, "::DATA.BIN"}, env).secs);
        // mcopy leaves the image in the host's page cache; the flush is part of a fair put.
        auto t0 = std::chrono::steady_clock::now();
        double m = runmust({"mcopy", "-o", "-i", img, file, "::DATA.BIN"}, env).secs;
        int fd = open(img.c_str(), O_RDWR);
        if (fd < 0 || fdatasync(fd) != 0) return 1;
        close(fd);
        double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        (void)m;
        mcopysync.push_back(all);
    }
    int fsck = std::system(("fsck.fat -n '" + img + "' >/dev/null").c_str());
    unlink(img.c_str());
    unlink(file.c_str());
    double v = median(verify), nv = median(noverify), mc = median(mcopy), ms = median(mcopysync);
    printf("4 MiB file onto a dense 64 MiB FAT16 image, median of %d rounds\n", ROUNDS);
    printf("  mcopy:                      %7.4f s\n", mc);
    printf("  mcopy + fdatasync:          %7.4f s\n", ms);
    printf("  vorbix DOS put, noverify:   %7.4f s  %.2fx mcopy (target <= 1.5) %s\n", nv, nv / mc,
           nv / mc <= 1.5 ? "ok" : "MISSED");
    printf("  vorbix DOS put, verify:     %7.4f s  %.2fx mcopy + fdatasync (target <= 2) %s\n", v, v / ms,
           v / ms <= 2 ? "ok" : "MISSED");
    printf("  fsck.fat -n afterwards:     %s\n", fsck == 0 ? "clean" : "NOT CLEAN");
    return nv / mc <= 1.5 && v / ms <= 2 && fsck == 0 ? 0 : 2;
}
