// The drive search against the plain tools, side by side in one run: f for an absent
// 8-byte text over dense FAT16 images of 500 MiB and 2000 MiB, headless with "display"
// on (the counter written for every sector), against memscan (1 MiB reads, memmem with
// a carry) and grep -c -F -a -z on the same file. Each program runs as a process of its
// own, five rounds in turn, best time kept (CPU time shown too: on a busy machine it
// varies less than the wall time). Targets: VORBIX at most 1.3 times memscan
// and faster than grep; peak RSS of VORBIX under 16 MB. The report of every place
// (vorbix --find, which also surveys the drive for the owners) runs beside them: it
// must take at most 1.3 times the f command.
//   find_bench [DIR]      images are made in DIR (default /var/tmp) and removed after
#include "benchrun.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const TEXT = "NOSUCHTX";
const int ROUNDS = 5;

std::string slurp(const std::string &path) {
    std::string s;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        fclose(f);
    }
    return s;
}

std::string bindir() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    self[n] = 0;
    std::string s = self;
    return s.substr(0, s.rfind('/'));
}

void keepbest(runresult &best, const runresult &r) {
    if (best.code < 0 || r.secs < best.secs) best = r;
}

// One image: returns 0 when every target is met.
int bench(const std::string &dir, unsigned mib) {
    std::string sparse = dir + "/find_bench_sparse.img", img = dir + "/find_bench.img";
    std::string make = "rm -f '" + sparse + "' '" + img + "' && truncate -s " + std::to_string(mib) +
                       "M '" + sparse + "' && mkfs.fat -F 16 -s 64 '" + sparse + "' >/dev/null && " +
                       "cp --sparse=never '" + sparse + "' '" + img + "' && rm -f '" + sparse + "'";
    if (std::system(make.c_str()) != 0) {
        fprintf(stderr, "find_bench: could not make %s\n", img.c_str());
        return 1;
    }
    std::string bin = bindir(), vorbix = bin + "/../vorbix", memscan = bin + "/memscan";
    std::string log = dir + "/find_bench.log", home = dir + "/find_bench_home";
    std::system(("mkdir -p '" + home + "'").c_str());
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    std::vector<std::string> vx = {vorbix, "--headless", "--no-folder", "--screen-log", log, "--keys",
                                   std::string("f") + TEXT + "<Enter><A-x>", img, "/@"};
    std::vector<std::string> vxidle = {vorbix, "--headless", "--no-folder", "--screen-log", "/dev/null",
                                       "--keys", "<A-x>", img, "/@"};
    std::vector<std::string> vxreport = {vorbix, "--no-folder", "--find", TEXT, img};
    std::vector<std::string> scan = {memscan, img, TEXT};
    std::vector<std::string> grep = {"grep", "-c", "-F", "-a", "-z", TEXT, img};

    runprog({"cat", img});      // the image into the host's page cache
    runresult bv, bs, bg, bi, br;
    for (int round = 0; round < ROUNDS; round++) {
        keepbest(bs, runprog(scan));
        keepbest(bg, runprog(grep));
        keepbest(bv, runprog(vx));
        keepbest(bi, runprog(vxidle));
        keepbest(br, runprog(vxreport));
    }
    std::string screen = slurp(log);
    bool searched = screen.find(" not found") != std::string::npos;
    unlink(img.c_str());
    unlink(log.c_str());
    std::system(("rm -rf '" + home + "'").c_str());

    double ratio = bv.secs / bs.secs;
    double rratio = br.secs / bv.secs;
    bool ok = searched && bv.code == 0 && ratio <= 1.3 && bv.secs < bg.secs && bv.rssmb < 16 && br.code == 0 &&
              rratio <= 1.3;
    printf("dense FAT16 image of %u MiB, absent text \"%s\"\n", mib, TEXT);
    printf("  memscan (1 MiB reads, memmem):  %7.3f s (CPU %.3f s)\n", bs.secs, bs.cpu);
    printf("  grep -c -F -a -z:               %7.3f s (CPU %.3f s)\n", bg.secs, bg.cpu);
    printf("  vorbix f, headless:             %7.3f s (CPU %.3f s; start and exit alone %.3f s)%s\n",
           bv.secs, bv.cpu, bi.secs, searched ? "" : "  NO \" not found\" IN THE SCREEN LOG");
    printf("  ratio to memscan:               %7.2f (target <= 1.3) %s\n", ratio, ratio <= 1.3 ? "ok" : "MISSED");
    printf("  against grep:                   %7.2f (target < 1) %s\n", bv.secs / bg.secs,
           bv.secs < bg.secs ? "ok" : "MISSED");
    printf("  vorbix peak RSS:                %7.1f MB (target < 16) %s\n", bv.rssmb,
           bv.rssmb < 16 ? "ok" : "MISSED");
    printf("  vorbix --find (every place):    %7.3f s (CPU %.3f s, peak RSS %.1f MB, exit %d)\n", br.secs, br.cpu,
           br.rssmb, br.code);
    printf("  --find against f:               %7.2f (target <= 1.3) %s\n", rratio, rratio <= 1.3 ? "ok" : "MISSED");
    return ok ? 0 : 2;
}

}  // namespace

int main(int argc, char **argv) {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0) printf("load average %.1f on %ld CPUs\n", load[0], sysconf(_SC_NPROCESSORS_ONLN));
    std::string dir = argc > 1 ? argv[1] : "/var/tmp";
    int a = bench(dir, 500);
    int b = bench(dir, 2000);
    return a ? a : b;
}
