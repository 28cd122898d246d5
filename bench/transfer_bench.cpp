// The file buffer's transfers against dd: VORBIX headless gets 4 MB of sectors into the
// file buffer and puts them to host files (Ctrl-G of 127 sectors, Ctrl-P, Ctrl-E, 64
// times), against dd bs=65024 count=64 copying the same bytes of the dense image to one
// file. Each a process of its own, in turn, eleven rounds, medians; VORBIX started and
// ended with no command is shown beside them (what the start costs of the total).
// Target: VORBIX at most 2 times dd.
//   transfer_bench [DIR]          the image and the files are made in DIR (/var/tmp)
#include "benchrun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ROUNDS = 11, PUTS = 64, SECTORS = 127;
constexpr unsigned FIRST = 260;          // the first root-directory sector of the image

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir = (argc > 1 ? argv[1] : "/var/tmp") + std::string("/transfer_bench");
    std::string img = dir + "/disk.img";
    // Random bytes from the root directory on, so that what is copied can be compared.
    std::string make = "rm -rf '" + dir + "' && mkdir -p '" + dir + "/cfg' && truncate -s 64M '" + img +
                       ".sparse' && mkfs.fat -F 16 '" + img + ".sparse' >/dev/null && cp --sparse=never '" +
                       img + ".sparse' '" + img + "' && rm '" + img + ".sparse' && head -c " +
                       std::to_string(PUTS * SECTORS * 512) + " /dev/urandom | dd of='" + img +
                       "' bs=512 seek=" + std::to_string(FIRST + 32) + " conv=notrunc status=none";
    if (std::system(make.c_str()) != 0) {
        fprintf(stderr, "transfer_bench: could not make the image\n");
        return 1;
    }
    std::string keys = "S";                 // the sign-on takes the first key
    for (int i = 0; i < PUTS; i++)
        keys += "<C-g>" + std::to_string(SECTORS) + "<C-p>" + dir + "/p" + std::to_string(i) + "<Enter>y<C-e>";
    keys += "<A-x>";
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir + "/cfg", "HOME=" + dir};
    std::vector<std::string> vx = {VX_BINARY, "--headless", "--no-folder", "--screen-log", "/dev/null",
                                   "--keys", keys, img};
    std::vector<std::string> idle = {VX_BINARY, "--headless", "--no-folder", "--screen-log", "/dev/null",
                                     "--keys", "S<A-x>", img};
    std::vector<std::string> dd = {"dd", "if=" + img, "of=" + dir + "/dd.out", "bs=65024",
                                   "count=" + std::to_string(PUTS), "iflag=skip_bytes",
                                   "skip=" + std::to_string(FIRST * 512), "status=none"};
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0) printf("load average %.1f on %ld CPUs\n", load[0], sysconf(_SC_NPROCESSORS_ONLN));
    runprog({"cat", img});                  // the image into the host's page cache
    std::vector<double> tv, td, ti;
    for (int round = 0; round < ROUNDS; round++) {
        std::system(("rm -f '" + dir + "'/p*").c_str());
        tv.push_back(runmust(vx, env).secs);
        td.push_back(runmust(dd, env).secs);
        ti.push_back(runmust(idle, env).secs);
    }
    std::string cat = "cat";
    for (int i = 0; i < PUTS; i++) cat += " '" + dir + "/p" + std::to_string(i) + "'";
    bool same = std::system((cat + " | cmp -s - '" + dir + "/dd.out'").c_str()) == 0;
    std::system(("rm -rf '" + dir + "'").c_str());
    double v = median(tv), d = median(td), i = median(ti);
    printf("%d x (Ctrl-G %d sectors, Ctrl-P to a host file), %d bytes, median of %d rounds\n", PUTS, SECTORS,
           PUTS * SECTORS * 512, ROUNDS);
    printf("  dd bs=65024:                %7.4f s\n", d);
    printf("  vorbix:                     %7.4f s  %.2fx dd (target <= 2) %s%s\n", v, v / d,
           v / d <= 2 ? "ok" : "MISSED", same ? "" : "  THE FILES DIFFER FROM dd's");
    printf("  vorbix start and exit only: %7.4f s  (the transfers alone %.4f s, %.2fx dd)\n", i, v - i,
           (v - i) / d);
    return v / d <= 2 && same ? 0 : 2;
}
