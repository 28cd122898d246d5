// The reports on FAT32, side by side with the peer tools in one run: a dense FAT32 image
// of 2 GB (20 000 files of text in 400 directories, 4 KB clusters, made by
// bench/mkdense.sh), five rounds in turn, the best time of each kept:
//   vorbix --check     against fsck.fat -n       target at most 0.5 times
//   vorbix --map       against fls -r            target at most 0.2 times
//   vorbix --find      against memscan (the C scan of find_bench)   at most 1.3 times
// and the peak RSS of --check on a sparse FAT32 image of 32 GB (32 KB clusters, a million
// of them): at most 48 MB. The SVG of that drive is measured too (its cells are grouped).
//   fat32_bench [DIR]      images are made in DIR (default /var/tmp) and removed after
#include "benchrun.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const int ROUNDS = 5;

struct best {
    double secs = 1e9, rss = 0;
    int code = 0;
    void add(const runresult &r)
    {
        if (r.secs < secs) secs = r.secs;
        if (r.rssmb > rss) rss = r.rssmb;
        if (r.code > code) code = r.code;
    }
};

bool within(const char *what, double v, double limit)
{
    printf("  %-28s %7.2f (target <= %.1f) %s\n", what, v, limit, v <= limit ? "ok" : "MISSED");
    return v <= limit;
}

long filesize(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string dir = argc > 1 ? argv[1] : "/var/tmp";
    std::string img = dir + "/fat32_bench.img", big = dir + "/fat32_bench_32g.img", svg = dir + "/fat32_bench.svg";
    std::string self = benchself(), memscan = self.substr(0, self.rfind('/')) + "/memscan";
    std::string make = "bash '" VX_SOURCE_DIR "/bench/mkdense.sh' '" + img + "' 2048 8 20000 400 56 32 text";
    std::string makebig = "rm -f '" + big + "' && truncate -s 32G '" + big + "' && mkfs.fat -F 32 -s 64 '" + big +
                          "' >/dev/null && MTOOLS_SKIP_CHECK=1 mmd -i '" + big + "' ::Dir ::Dir/Sub && head -c 5000000 /dev/urandom > '" +
                          big + ".f' && MTOOLS_SKIP_CHECK=1 mcopy -i '" + big + "' '" + big + ".f' '::Dir/Sub/A long name.bin' && rm -f '" +
                          big + ".f'";
    if (system(make.c_str()) != 0 || system(makebig.c_str()) != 0) {
        fprintf(stderr, "fat32_bench: could not make the images in %s\n", dir.c_str());
        return 1;
    }
    runprog({"cat", img});      // into the page cache
    best check, fsck, map, fls, find, scan, bigcheck, bigmap;
    for (int round = 0; round < ROUNDS; round++) {
        check.add(runprog({VX_BINARY, "--no-folder", "--check", img}));
        fsck.add(runprog({"fsck.fat", "-n", img}));
        map.add(runprog({VX_BINARY, "--no-folder", "--map", svg, img}));
        fls.add(runprog({"fls", "-r", img}));
        find.add(runprog({VX_BINARY, "--no-folder", "--find", "nosuchtx", img}));
        scan.add(runprog({memscan, img, "nosuchtx"}));
        bigcheck.add(runprog({VX_BINARY, "--no-folder", "--check", big}));
    }
    long svgbytes = filesize(svg);
    bigmap.add(runprog({VX_BINARY, "--no-folder", "--map", svg, big}));
    long bigsvg = filesize(svg);
    printf("dense FAT32 image of 2 GB, 20 000 files in 400 directories, 4 KB clusters (best of %d)\n", ROUNDS);
    printf("  vorbix --check:   %7.3f s (exit %d)   fsck.fat -n: %7.3f s (exit %d)\n", check.secs, check.code, fsck.secs,
           fsck.code);
    printf("  vorbix --map:     %7.3f s (exit %d)   fls -r:      %7.3f s; SVG %.2f MB\n", map.secs, map.code, fls.secs,
           svgbytes / 1e6);
    printf("  vorbix --find:    %7.3f s (exit %d)   memscan:     %7.3f s\n", find.secs, find.code, scan.secs);
    printf("sparse FAT32 image of 32 GB, 32 KB clusters\n");
    printf("  vorbix --check:   %7.3f s (exit %d), peak RSS %.1f MB\n", bigcheck.secs, bigcheck.code, bigcheck.rss);
    printf("  vorbix --map:     %7.3f s (exit %d), SVG %.2f MB\n", bigmap.secs, bigmap.code, bigsvg / 1e6);
    bool ok = check.code == 0 && fsck.code == 0 && map.code == 0 && find.code == 0 && bigcheck.code == 0 && bigmap.code == 0;
    ok &= within("--check against fsck.fat", check.secs / fsck.secs, 0.5);
    ok &= within("--map against fls -r", map.secs / fls.secs, 0.2);
    ok &= within("--find against memscan", find.secs / scan.secs, 1.3);
    ok &= within("peak RSS of --check, MB", bigcheck.rss, 48);
    unlink(img.c_str());
    unlink(big.c_str());
    unlink(svg.c_str());
    return ok ? 0 : 2;
}
