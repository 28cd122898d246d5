// Running a program under measurement, for the benchmarks that race VORBIX against other
// tools: wall time, CPU time and peak RSS of one child process.
#pragma once
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct runresult {
    double secs = 0;
    double cpu = 0;             // user + system seconds
    double rssmb = 0;
    int code = -1;              // exit code, or 128 + the signal
};

// The benchmark's own path (to run itself as a helper), and a file's bytes.
inline std::string benchself()
{
    char p[4096];
    ssize_t n = readlink("/proc/self/exe", p, sizeof p - 1);
    return n > 0 ? std::string(p, (size_t)n) : "";
}

inline std::string slurp(const std::string &path)
{
    std::string s;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        fclose(f);
    }
    return s;
}

// A state directory of the benchmark's own, made once and removed at exit: a VORBIX that
// writes keeps its journal there, and the start-up pruning looks there, never in the
// state directory of whoever runs the benchmark.
inline const std::string &benchstate()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/vxbench-state-XXXXXX";
        std::string d = mkdtemp(tmpl) ? tmpl : "/tmp";
        if (d != "/tmp") std::atexit([] { std::error_code ec; std::filesystem::remove_all(benchstate(), ec); });
        return d;
    }();
    return dir;
}

// Runs argv with standard input from /dev/null, standard output to out (or /dev/null),
// standard error to /dev/null when errnull is set, and env added to the environment.
inline runresult runprog(const std::vector<std::string> &args, const std::string &out = "",
                         const std::vector<std::string> &env = {}, bool errnull = false)
{
    static std::string state = "XDG_STATE_HOME=" + benchstate();
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDWR);
        if (fd < 0 || in < 0) _exit(126);
        dup2(in, 0);
        dup2(fd, 1);
        if (errnull) dup2(in, 2);
        putenv(const_cast<char *>(state.c_str()));
        for (const std::string &e : env) putenv(const_cast<char *>(e.c_str()));
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    runresult r;
    r.secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.rssmb = ru.ru_maxrss / 1024.0;
    r.cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

// runprog, standard error dropped, and the benchmark ended (exit 1) when the program fails:
// a figure of a run that did not do its work means nothing.
inline runresult runmust(const std::vector<std::string> &args, const std::vector<std::string> &env = {})
{
    runresult r = runprog(args, "", env, true);
    if (r.code != 0) {
        fprintf(stderr, "%s: %s ended with status %d\n", program_invocation_short_name, args[0].c_str(), r.code);
        exit(1);
    }
    return r;
}

// The dense 500 MB FAT16 image of the deleted-file benchmarks (mkdense.sh: 20,000 files in
// 400 directories), every fiftieth file of its listing deleted with one mdel, read into
// the page cache. False when it could not be made.
inline bool makedeleted(const std::string &img)
{
    std::string make = "bash '" VX_SOURCE_DIR "/bench/mkdense.sh' '" + img + "' 500 16 20000 400 16";
    std::string del = "fls -r -p '" + img + "' | grep '^r/r' | grep -v 'Volume Label Entry' | "
                      "awk 'NR % 50 == 1' | cut -f 2 | sed 's|^|::|' | tr '\\n' '\\0' | "
                      "MTOOLS_SKIP_CHECK=1 xargs -0 mdel -i '" + img + "'";
    if (system(make.c_str()) != 0 || system(del.c_str()) != 0) return false;
    return system(("cat '" + img + "' > /dev/null").c_str()) == 0;
}
