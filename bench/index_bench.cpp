// Start-up with the file index: VORBIX started with +f on a dense FAT16 image, to the
// first prompt and out again (Alt-X), against `mdir -/` listing the same image, run
// side by side in one run. Two images made by bench/mkdense.sh: about 500 MB with
// 20 000 files in 400 directories up to six deep, and the same tree on 2 GB with
// 32 KB clusters. Targets: VORBIX takes less time than mdir on both; its peak RSS
// stays under 16 MB.
//
//   build/bench/index_bench [DIR]      (the images are made in DIR, default /tmp)
#include "benchrun.h"

#include <algorithm>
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

// Runs argv with every standard stream on /dev/null; a run that fails ends the benchmark.
runresult timed(const std::vector<std::string> &args, const std::vector<std::string> &env)
{
    runresult r = runprog(args, "", env, true);
    if (r.code != 0) {
        fprintf(stderr, "index_bench: %s ended with status %d\n", args[0].c_str(), r.code);
        exit(1);
    }
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct imagecase {
    const char *what;
    const char *name;
    const char *script;     // the arguments of mkdense.sh after the image
};

const imagecase images[] = {
    {"FAT16 500 MB, 8 KB clusters", "index_bench_500.img", "500 16 20000 400 16"},
    {"FAT16 2 GB, 32 KB clusters", "index_bench_2g.img", "2047 64 20000 400 56"},
};

} // namespace

int main(int argc, char **argv)
{
    std::string dir = argc > 1 ? argv[1] : "/tmp";
    std::string cfg = dir + "/index_bench_config";
    std::string mk = "mkdir -p '" + cfg + "'";
    if (std::system(mk.c_str()) != 0) return 1;
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + cfg, "MTOOLS_SKIP_CHECK=1"};
    bool ok = true;
    for (const imagecase &im : images) {
        std::string img = dir + "/" + im.name;
        std::string cmd = std::string(VX_SOURCE_DIR) + "/bench/mkdense.sh '" + img + "' " + im.script;
        if (std::system(cmd.c_str()) != 0) {
            fprintf(stderr, "index_bench: could not make %s\n", img.c_str());
            return 1;
        }
        std::vector<std::string> vx = {VX_BINARY, "--headless", "--no-folder", "--keys", "<A-x>",
                                       img, "+f"};
        std::vector<std::string> md = {"mdir", "-/", "-i", img, "::"};
        // Once outside the timing: the index must hold the whole tree (F3 counts it).
        std::string log = dir + "/index_bench.log";
        timed({VX_BINARY, "--headless", "--no-folder", "--keys", "<F3><A-x>", "--screen-log",
               log, img, "+f"}, env);
        std::string grep = "grep -q ' 20400 Files, 401 Directories' '" + log + "'";
        if (std::system(grep.c_str()) != 0) {
            fprintf(stderr, "index_bench: the index of %s is not whole (see %s)\n", img.c_str(),
                    log.c_str());
            return 1;
        }
        timed(md, env);                         // and mdir once with the page cache warm
        std::vector<double> tv, tm;
        double rss = 0;
        for (int round = 0; round < 7; round++) {
            runresult a = timed(vx, env), b = timed(md, env);
            tv.push_back(a.secs);
            tm.push_back(b.secs);
            rss = std::max(rss, a.rssmb);
        }
        double v = median(tv), m = median(tm);
        bool faster = v < m, small = rss < 16;
        printf("%s (%s)\n", im.what, im.script);
        printf("  vorbix +f to the first prompt and out: %.3f s (median of 7)\n", v);
        printf("  mdir -/ of the same image:             %.3f s (median of 7)\n", m);
        printf("  ratio %.2f (target < 1) %s; peak RSS %.1f MB (target < 16) %s\n", v / m,
               faster ? "ok" : "MISSED", rss, small ? "ok" : "MISSED");
        ok = ok && faster && small;
        unlink(img.c_str());
    }
    return ok ? 0 : 2;
}
