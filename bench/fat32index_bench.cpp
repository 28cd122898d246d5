// The interactive program on FAT32, side by side with the peer tools in one run:
//   - +f start-up to the first prompt and out (Alt-X) on a dense 2 GB FAT32 image (20 000
//     files of text in 400 directories, 4 KB clusters, made by bench/mkdense.sh) against
//     `mdir -/` of it: target at most 0.3 times;
//   - the same on a sparse FAT32 image of 32 GB with 32 KB clusters (a million of them)
//     against `fls -r`: at most 0.5 times, with VORBIX's peak RSS at most 48 MB;
//   - the drive-wide find of an absent text (f nosuchtx) on the dense image against
//     memscan (the C scan of find_bench: 1 MiB reads, memmem): at most 1.3 times.
// Each program is a process of its own, the rounds in turn, medians.
//   fat32index_bench [DIR]      images are made in DIR (default /var/tmp) and removed after
#include "benchrun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct measured {
    std::vector<double> secs;
    double rss = 0;
    int code = 0;
    void add(const runresult &r)
    {
        secs.push_back(r.secs);
        rss = std::max(rss, r.rssmb);
        if (r.code) code = r.code;
    }
    double s() const { return median(secs); }
};

bool within(const char *what, double v, double limit)
{
    printf("  %-34s %7.3f (target <= %.1f) %s\n", what, v, limit, v <= limit ? "ok" : "MISSED");
    return v <= limit;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string dir = argc > 1 ? argv[1] : "/var/tmp";
    std::string img = dir + "/fat32index_bench.img", big = dir + "/fat32index_bench_32g.img";
    std::string log = dir + "/fat32index_bench.log", home = dir + "/fat32index_bench_home";
    std::string self = benchself(), memscan = self.substr(0, self.rfind('/')) + "/memscan";
    std::string make = "bash '" VX_SOURCE_DIR "/bench/mkdense.sh' '" + img + "' 2048 8 20000 400 56 32 text";
    std::string makebig = "rm -f '" + big + "' && truncate -s 32G '" + big + "' && mkfs.fat -F 32 -s 64 '" + big +
                          "' >/dev/null && MTOOLS_SKIP_CHECK=1 mmd -i '" + big + "' ::Dir ::Dir/Sub && "
                          "head -c 5000000 /dev/urandom > '" + big + ".f' && MTOOLS_SKIP_CHECK=1 mcopy -i '" + big +
                          "' '" + big + ".f' '::Dir/Sub/A long name.bin' && rm -f '" + big + ".f'";
    if (std::system(make.c_str()) != 0 || std::system(makebig.c_str()) != 0) {
        fprintf(stderr, "fat32index_bench: could not make the images in %s\n", dir.c_str());
        return 1;
    }
    std::system(("mkdir -p '" + home + "'").c_str());
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home, "HOME=" + home, "MTOOLS_SKIP_CHECK=1"};
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0) printf("load average %.1f on %ld CPUs\n", load[0], sysconf(_SC_NPROCESSORS_ONLN));

    // Once outside the timing: the index holds the whole tree (F3 counts it).
    runprog({VX_BINARY, "--headless", "--no-folder", "--keys", "<F3><A-x>", "--screen-log", log, img, "+f"}, "", env);
    bool whole = slurp(log).find(" 20400 Files, 401 Directories") != std::string::npos;
    runprog({"cat", img});                      // the image into the page cache
    bool ok = whole;

    std::vector<std::string> vx = {VX_BINARY, "--headless", "--no-folder", "--keys", "<A-x>", img, "+f"};
    std::vector<std::string> md = {"mdir", "-/", "-i", img, "::"};
    measured mv, mm;
    for (int round = 0; round < 7; round++) {
        mv.add(runprog(vx, "", env, true));
        mm.add(runprog(md, "", env, true));
    }
    printf("dense FAT32 of 2 GB, 4 KB clusters, 20 000 files in 400 directories%s\n",
           whole ? "" : "  (THE INDEX IS NOT WHOLE: see the log)");
    printf("  vorbix +f to the first prompt and out: %.3f s (median of 7, exit %d, peak RSS %.1f MB)\n",
           mv.s(), mv.code, mv.rss);
    printf("  mdir -/ of the same image:             %.3f s (median of 7)\n", mm.s());
    ok &= mv.code == 0 && within("ratio to mdir -/", mv.s() / mm.s(), 0.3);

    std::string keys = "<Esc>fnosuchtx<Enter><A-x>";
    std::vector<std::string> vf = {VX_BINARY, "--headless", "--no-folder", "--screen-log", log, "--keys", keys, img};
    std::vector<std::string> scan = {memscan, img, "nosuchtx"};
    measured fv, fs;
    for (int round = 0; round < 5; round++) {
        fs.add(runprog(scan));
        fv.add(runprog(vf, "", env));
    }
    bool searched = slurp(log).find(" not found") != std::string::npos;
    printf("  vorbix f nosuchtx over the drive:      %.3f s (median of 5, exit %d)%s\n", fv.s(), fv.code,
           searched ? "" : "  NO \" not found\" IN THE SCREEN LOG");
    printf("  memscan (1 MiB reads, memmem):         %.3f s (median of 5)\n", fs.s());
    ok &= searched && fv.code == 0 && within("ratio to memscan", fv.s() / fs.s(), 1.3);

    std::vector<std::string> vb = {VX_BINARY, "--headless", "--no-folder", "--keys", "<A-x>", big, "+f"};
    std::vector<std::string> fl = {"fls", "-r", big};
    measured bv, bf;
    for (int round = 0; round < 3; round++) {
        bv.add(runprog(vb, "", env, true));
        bf.add(runprog(fl, "", env, true));
    }
    printf("sparse FAT32 of 32 GB, 32 KB clusters (1 048 318 of them)\n");
    printf("  vorbix +f to the first prompt and out: %.3f s (median of 3, exit %d)\n", bv.s(), bv.code);
    printf("  fls -r of the same image:              %.3f s (median of 3)\n", bf.s());
    ok &= bv.code == 0 && within("ratio to fls -r", bv.s() / bf.s(), 0.5);
    ok &= within("vorbix peak RSS, MB", bv.rss, 48);

    unlink(img.c_str());
    unlink(big.c_str());
    unlink(log.c_str());
    std::system(("rm -rf '" + home + "'").c_str());
    return ok ? 0 : 2;
}
