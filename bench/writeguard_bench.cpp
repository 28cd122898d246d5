// What the read-back verify and the journal cost: a 1 MiB file written into a FAT16
// image through DOS in 32 KiB writes, and 256 single-sector writes of the editor's kind
// (each flushed), with noverify, with verify (the default), and with verify and a journal.
// Prints the times; no target, the figures go into the notes.
#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/machine.h"
#include "platform/media/journal.h"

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

constexpr uint32_t FILEBYTES = 1u << 20;
constexpr int SECTORWRITES = 256;

void fail(const char *what) {
    fprintf(stderr, "writeguard_bench: %s\n", what);
    exit(1);
}

// Seconds for the file, and for the sector writes.
void run(const std::string &img, const char *opts, const char *journal, double *file, double *sectors) {
    dos_reset();
    char err[512];
    if (drive_mount('C', img.c_str(), opts, err, sizeof err)) fail(err);
    journal_use(journal);
    std::vector<uint8_t> buf(32768, 0x5A);
    double t = now();
    int h;
    dos_delete("C:\\DATA.BIN");
    if (dos_create("C:\\DATA.BIN", 0, &h)) fail("cannot create the file");
    for (uint32_t done = 0; done < FILEBYTES; done += (uint32_t)buf.size()) {
        uint16_t n;
        if (dos_write(h, buf.data(), (uint16_t)buf.size(), &n) || n != buf.size()) fail("file write");
    }
    if (dos_close(h)) fail("close");
    *file = now() - t;
    t = now();
    uint8_t sec[512] = {1, 2, 3};
    for (int i = 0; i < SECTORWRITES; i++) {
        sec[3] = (uint8_t)i;
        if (drv_write(2, 3000 + (uint32_t)i, 1, sec)) fail("sector write");   // free sectors
    }
    *sectors = now() - t;
    journal_reset();
    dos_reset();
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir = argc > 1 ? argv[1] : "/tmp";
    std::string img = dir + "/writeguard_bench.img", journal = dir + "/writeguard_bench.vxj";
    std::string cmd = "rm -f '" + img + "' '" + journal + "' && truncate -s 64M '" + img +
                      "' && mkfs.fat -F 16 '" + img + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0) fail("could not make the image");
    struct kind { const char *name, *opts, *journal; };
    const kind kinds[] = {
        {"noverify", "noverify", nullptr},
        {"verify", "", nullptr},
        {"verify+journal", "", journal.c_str()},
    };
    printf("%-16s %12s %16s\n", "", "1 MiB file", "256 sector writes");
    for (const kind &k : kinds) {
        double bf = 1e9, bs = 1e9;
        for (int round = 0; round < 3; round++) {
            double f, s;
            run(img, k.opts, k.journal, &f, &s);
            if (f < bf) bf = f;
            if (s < bs) bs = s;
            unlink(journal.c_str());
        }
        printf("%-16s %10.3f s %14.3f s (%.0f us a write)\n", k.name, bf, bs, bs * 1e6 / SECTORWRITES);
    }
    unlink(img.c_str());
    return 0;
}
