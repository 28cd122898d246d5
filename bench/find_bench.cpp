// The drive search against the plain tools, side by side in one run: an absent text
// over dense FAT16 images of 500 MiB and 2000 MiB whose data area holds text (words,
// numbers, punctuation and line ends), against memscan (1 MiB reads, memmem with a
// carry) and grep -c -F -a -z on the same file. Three searches: a text of letters only
// (f nosuchtx), a text with other bytes (f nosuch42), and the letters ignoring case
// (\ nosuchtx, against memscan's exact scan). VORBIX runs headless with "display" on
// (the counter written for every sector) and once more under tmux at 80x25. Each
// program is a process of its own, five rounds in turn, medians (CPU time shown too:
// on a busy machine it varies less than the wall time). Targets: VORBIX at most 1.1
// times memscan (1.3 ignoring case) and faster than grep; under tmux at most 1.1 times
// headless; peak RSS under 16 MB. The report of every place (vorbix --find, which also
// surveys the drive for the owners) runs beside them: at most 1.3 times the f command.
//   find_bench [DIR]      images are made in DIR (default /var/tmp) and removed after
//   find_bench --time OUT PROGRAM ARGS...   runs PROGRAM and writes its seconds to OUT
#include "benchrun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int ROUNDS = 5;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Text over the image from 1 MiB on (past the boot record, the FATs and the root).
bool filltext(const std::string &img) {
    static const char *const words[] = {
        "the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "was", "with", "be", "by",
        "on", "not", "he", "this", "are", "or", "his", "from", "at", "which", "but", "have", "an",
        "had", "they", "you", "were", "their", "one", "all", "we", "can", "her", "has", "there",
        "been", "if", "more", "when", "will", "would", "who", "so", "no", "disk", "sector", "file",
        "directory", "cluster", "boot", "table", "next", "box", "quick", "jump", "lazy", "zone",
        "extra", "quiet", "subject", "object", "such", "much", "each", "touch", "system", "record",
        "1994", "42", "3.14", "2048", "C:\\DOS", "README.TXT", "(c)", "--", "#include", "x = 7;"};
    const size_t nwords = sizeof words / sizeof *words;
    std::string text;
    uint32_t seed = 12345;
    while (text.size() < (1u << 20)) {
        seed = seed * 1103515245 + 12345;
        text += words[(seed >> 16) % nwords];
        text += (seed >> 8) % 11 == 0 ? ".\r\n" : (seed >> 8) % 7 == 0 ? ", " : " ";
    }
    text.resize(1u << 20);
    int fd = open(img.c_str(), O_WRONLY);
    if (fd < 0) return false;
    off_t size = lseek(fd, 0, SEEK_END);
    bool ok = true;
    for (off_t at = 1 << 20; ok && at < size; at += (off_t)text.size()) {
        size_t n = (size_t)std::min<off_t>((off_t)text.size(), size - at);
        ok = pwrite(fd, text.data(), n, at) == (ssize_t)n;
    }
    return close(fd) == 0 && ok;
}

struct measured {
    std::vector<double> secs, cpu;
    double rss = 0;
    int code = 0;
    void add(const runresult &r) {
        secs.push_back(r.secs);
        cpu.push_back(r.cpu);
        if (r.rssmb > rss) rss = r.rssmb;
        if (r.code) code = r.code;
    }
    double s() const { return median(secs); }
    double c() const { return median(cpu); }
};

// VORBIX in a detached tmux session of 80x25, timed by this program inside it.
runresult intmux(const std::vector<std::string> &args, const std::string &dir) {
    std::string out = dir + "/find_bench.tmuxtime", sock = "vxfindbench" + std::to_string(getpid());
    unlink(out.c_str());
    std::string cmd = "'" + benchself() + "' --time '" + out + "'";
    for (const std::string &a : args) cmd += " '" + a + "'";
    std::string start = "tmux -L " + sock + " -f /dev/null new-session -d -x 80 -y 25 \"" + cmd + "\"";
    runresult r;
    if (std::system(start.c_str()) != 0) return r;
    for (int i = 0; i < 6000 && access(out.c_str(), F_OK) != 0; i++) usleep(10000);
    usleep(20000);
    std::string t = slurp(out);
    std::system(("tmux -L " + sock + " kill-server 2>/dev/null").c_str());
    if (t.empty()) return r;
    sscanf(t.c_str(), "%lf %lf %lf %d", &r.secs, &r.cpu, &r.rssmb, &r.code);
    return r;
}

struct search {
    const char *what;
    const char *text;
    int nocase;
};

const search searches[] = {
    {"letters only", "nosuchtx", 0},
    {"other bytes", "nosuch42", 0},
    {"ignoring case", "nosuchtx", 1},
};

// One image: returns 0 when every target is met.
int bench(const std::string &dir, unsigned mib) {
    std::string sparse = dir + "/find_bench_sparse.img", img = dir + "/find_bench.img";
    std::string make = "rm -f '" + sparse + "' '" + img + "' && truncate -s " + std::to_string(mib) +
                       "M '" + sparse + "' && mkfs.fat -F 16 -s 64 '" + sparse + "' >/dev/null && " +
                       "cp --sparse=never '" + sparse + "' '" + img + "' && rm -f '" + sparse + "'";
    if (std::system(make.c_str()) != 0 || !filltext(img)) {
        fprintf(stderr, "find_bench: could not make %s\n", img.c_str());
        return 1;
    }
    std::string bin = benchself().substr(0, benchself().rfind('/'));
    std::string vorbix = VX_BINARY, memscan = bin + "/memscan";
    std::string log = dir + "/find_bench.log", home = dir + "/find_bench_home";
    std::system(("mkdir -p '" + home + "'").c_str());
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    runprog({"cat", img});      // the image into the host's page cache
    int bad = 0;
    printf("dense FAT16 image of %u MiB holding text\n", mib);
    for (const search &q : searches) {
        // The first key answers the sign-on.
        std::string keys = std::string("<Esc>") + (q.nocase ? "\\" : "f") + q.text + "<Enter><A-x>";
        std::vector<std::string> vx = {vorbix, "--headless", "--no-folder", "--screen-log", log, "--keys", keys, img};
        std::vector<std::string> vxterm = {vorbix, "--no-folder", "--keys", keys, img};
        std::vector<std::string> vxreport = {vorbix, "--no-folder", "--find", q.text, img};
        if (q.nocase) vxreport.insert(vxreport.begin() + 2, "--ignore-case");
        std::vector<std::string> scan = {memscan, img, q.text};
        std::vector<std::string> grep = {"grep", "-c", "-F", "-a", "-z", q.text, img};
        if (q.nocase) grep.insert(grep.begin() + 1, "-i");
        measured mv, ms, mg, mt, mr;
        for (int round = 0; round < ROUNDS; round++) {
            ms.add(runprog(scan));
            mg.add(runprog(grep));
            mv.add(runprog(vx));
            mt.add(intmux(vxterm, dir));
            mr.add(runprog(vxreport));
        }
        bool searched = slurp(log).find(" not found") != std::string::npos;
        double ratio = mv.s() / ms.s(), limit = q.nocase ? 1.3 : 1.1, term = mt.s() / mv.s();
        double rratio = mr.s() / mv.s();
        bool ok = searched && mv.code == 0 && ratio <= limit && mv.s() < mg.s() && mv.rss < 16 &&
                  mr.code == 0 && rratio <= 1.3 && term <= 1.1 && mt.code == 0;
        bad |= !ok;
        printf(" %s, \"%s\"\n", q.what, q.text);
        printf("  memscan (1 MiB reads, memmem):  %7.3f s (CPU %.3f s)\n", ms.s(), ms.c());
        printf("  grep -c -F -a -z%s:            %7.3f s (CPU %.3f s)\n", q.nocase ? " -i" : "   ", mg.s(), mg.c());
        printf("  vorbix %s, headless:              %7.3f s (CPU %.3f s, peak RSS %.1f MB)%s\n", q.nocase ? "\\" : "f",
               mv.s(), mv.c(), mv.rss, searched ? "" : "  NO \" not found\" IN THE SCREEN LOG");
        printf("  vorbix under tmux at 80x25:     %7.3f s (CPU %.3f s, exit %d)\n", mt.s(), mt.c(), mt.code);
        printf("  vorbix --find%s:  %7.3f s (CPU %.3f s, exit %d)\n", q.nocase ? " --ignore-case" : "              ",
               mr.s(), mr.c(), mr.code);
        printf("  ratio to memscan:               %7.2f (target <= %.1f) %s\n", ratio, limit,
               ratio <= limit ? "ok" : "MISSED");
        printf("  against grep:                   %7.2f (target < 1) %s\n", mv.s() / mg.s(),
               mv.s() < mg.s() ? "ok" : "MISSED");
        printf("  tmux against headless:          %7.2f (target <= 1.1) %s\n", term, term <= 1.1 ? "ok" : "MISSED");
        printf("  --find against f:               %7.2f (target <= 1.3) %s\n", rratio, rratio <= 1.3 ? "ok" : "MISSED");
    }
    unlink(img.c_str());
    unlink(log.c_str());
    std::system(("rm -rf '" + home + "'").c_str());
    return bad ? 2 : 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 3 && std::string(argv[1]) == "--time") {
        // The child keeps the terminal: no redirection, unlike runprog.
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            execvp(argv[3], argv + 3);
            _exit(127);
        }
        int status = 0;
        struct rusage ru {};
        wait4(pid, &status, 0, &ru);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
        std::string tmp = std::string(argv[2]) + ".part";
        FILE *f = fopen(tmp.c_str(), "w");
        if (!f) return 1;
        fprintf(f, "%f %f %f %d\n", secs, cpu, ru.ru_maxrss / 1024.0,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        fclose(f);
        return rename(tmp.c_str(), argv[2]) == 0 ? 0 : 1;
    }
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0) printf("load average %.1f on %ld CPUs\n", load[0], sysconf(_SC_NPROCESSORS_ONLN));
    std::string dir = argc > 1 ? argv[1] : "/var/tmp";
    int a = bench(dir, 500);
    int b = bench(dir, 2000);
    return a ? a : b;
}
