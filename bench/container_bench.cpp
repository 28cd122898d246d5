// The drive-wide find over a dense 500 MiB FAT16 disk inside a qcow2 container against
// the same find on the raw image, side by side in one run: the f command headless (an
// absent text, so every sector is read) and the --find report, five rounds in turn,
// medians. Target: the container at most 2 times the raw image.
//   container_bench [DIR]      images are made in DIR (default /var/tmp) and removed after
#include "benchrun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int ROUNDS = 5;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct measured {
    std::vector<double> secs, cpu;
    int code = 0;
    void add(const runresult &r) {
        secs.push_back(r.secs);
        cpu.push_back(r.cpu);
        if (r.code) code = r.code;
    }
};

// Text over the data area (from 1 MiB on): lines that vary, so nothing is skipped as blank.
bool filltext(const std::string &img, unsigned mib) {
    std::string text;
    for (unsigned i = 0; text.size() < (1u << 20); i++)
        text += "line " + std::to_string(i * 2654435761u % 100000) + " of the quick brown fox\r\n";
    text.resize(1u << 20);
    FILE *f = fopen(img.c_str(), "r+b");
    if (!f) return false;
    bool ok = true;
    for (unsigned m = 1; ok && m < mib; m++)
        ok = fseek(f, (long)m << 20, SEEK_SET) == 0 && fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir = argc > 1 ? argv[1] : "/var/tmp";
    std::string raw = dir + "/container_bench.img", qcow = dir + "/container_bench.qcow2";
    std::string home = dir + "/container_bench_home", log = dir + "/container_bench.log";
    const unsigned mib = 500;
    std::string make = "rm -f '" + raw + "' '" + qcow + "' && truncate -s " + std::to_string(mib) + "M '" + raw +
                       ".sparse' && mkfs.fat -F 16 -s 64 '" + raw + ".sparse' >/dev/null && cp --sparse=never '" +
                       raw + ".sparse' '" + raw + "' && rm -f '" + raw + ".sparse'";
    if (std::system(make.c_str()) != 0 || !filltext(raw, mib) ||
        std::system(("qemu-img convert -O qcow2 '" + raw + "' '" + qcow + "'").c_str()) != 0) {
        fprintf(stderr, "container_bench: could not make the images in %s\n", dir.c_str());
        return 1;
    }
    std::system(("mkdir -p '" + home + "'").c_str());
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0) printf("load average %.1f on %ld CPUs\n", load[0], sysconf(_SC_NPROCESSORS_ONLN));
    runprog({"cat", raw});
    runprog({"cat", qcow});      // both files into the host's page cache
    const std::string keys = "<Esc>fnosuchtx<Enter><A-x>";
    struct kind { const char *what; std::vector<std::string> args; };
    int bad = 0;
    printf("dense FAT16 disk of %u MiB holding text, raw and in qcow2\n", mib);
    for (const kind &k : {kind{"f nosuchtx, headless", {"--headless", "--no-folder", "--screen-log", log, "--keys", keys}},
                          kind{"--find nosuchtx", {"--no-folder", "--find", "nosuchtx"}}}) {
        measured mr, mq;
        for (int round = 0; round < ROUNDS; round++) {
            std::vector<std::string> a = {VX_BINARY};
            a.insert(a.end(), k.args.begin(), k.args.end());
            std::vector<std::string> ar = a, aq = a;
            ar.push_back(raw);
            aq.push_back(qcow);
            mr.add(runprog(ar));
            mq.add(runprog(aq));
        }
        double ratio = median(mq.secs) / median(mr.secs);
        bool ok = ratio <= 2 && mr.code == mq.code;
        bad |= !ok;
        printf(" %s\n", k.what);
        printf("  raw image:   %7.3f s (CPU %.3f s, exit %d)\n", median(mr.secs), median(mr.cpu), mr.code);
        printf("  qcow2:       %7.3f s (CPU %.3f s, exit %d; the server's CPU included)\n", median(mq.secs),
               median(mq.cpu), mq.code);
        printf("  ratio:       %7.2f (target <= 2) %s\n", ratio, ok ? "ok" : "MISSED");
    }
    unlink(raw.c_str());
    unlink(qcow.c_str());
    unlink(log.c_str());
    std::system(("rm -rf '" + home + "'").c_str());
    return bad ? 2 : 0;
}
