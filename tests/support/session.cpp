/*
 * Starts the program as a child process with scripted keys and private directories, and collects
 * its exit code, screen log and output for tests to search. vxrun prepares files, arguments and
 * environment before the fork; the child only redirects and executes, while the parent polls until
 * it ends or runs out of time and then reads the files back. Temporary directories come from
 * maketemp, which records them in one list that is deleted when the test program exits. The shell
 * and file helpers mostly pass their work on to the image helpers.
 */
#include "support/session.h"
#include "support/images.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <mutex>
#include <thread>

extern char **environ;

namespace {

struct tempdirs {
    std::vector<std::string> dirs;
    // Taken when the list is first used, for the destructor to tell the test program from its
    // forked children.
    pid_t owner = getpid();
    ~tempdirs() {
        // A death test's child exits through here too: only the parent cleans up.
        if (getpid() != owner || std::getenv("VX_KEEP_TEMP")) return;
        for (auto &d : dirs) vxsh("rm -rf '" + d + "'");
    }
};
// A static inside a function is built on first use, so the list already exists when thestatehome
// asks for a directory before main.
tempdirs &temps() { static tempdirs t; return t; }

std::string quote(const std::string &s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::string maketemp(const std::string &base) {
    std::string tmpl = base + "/vxtest-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in a zero
    // byte.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    // The fallback /tmp is returned without being recorded; in the list, it would be deleted at
    // exit.
    if (!mkdtemp(buf.data())) { ADD_FAILURE() << "mkdtemp: " << strerror(errno); return "/tmp"; }
    // Sessions may run side by side in threads (two VORBIX on one image).
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    temps().dirs.push_back(buf.data());
    return buf.data();
}

// The test program's own state directory, set before any test runs.
struct statehome {
    statehome() { setenv("XDG_STATE_HOME", (maketemp("/tmp") + "/state").c_str(), 1); }
};
const statehome thestatehome;

}  // namespace

std::string vxtempdir() {
    const char *base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; it would otherwise put the directory in the root.
    return maketemp(base && *base ? base : "/tmp");
}

std::string vxshorttempdir() { return maketemp("/tmp"); }

int vxsh(const std::string &cmd) { return run(cmd); }

std::string vxshout(const std::string &cmd) { return runout(cmd); }

std::string vxmkfat(const std::string &dir, const std::string &name, uint64_t bytes,
                    const std::string &mkfsargs) {
    std::string path = mkfat(dir, name, bytes, mkfsargs);
    // This marks the test as failed but doesn't stop it; the caller still gets the empty path.
    if (path.empty()) ADD_FAILURE() << "mkfs.fat " << mkfsargs << " failed for " << dir << "/" << name;
    return path;
}

std::string vxreadfile(const std::string &path) { return readall(path); }

void vxwritefile(const std::string &path, const std::string &data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << data;
}

void vxpatch(const std::string &path, uint64_t offset, const std::string &bytes) {
    // Opened without O_CREAT or O_TRUNC: the bytes around the patch stay, and a missing file is a
    // failure instead of a new, nearly empty image.
    int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) { ADD_FAILURE() << "open " << path; return; }
    if (pwrite(fd, bytes.data(), bytes.size(), (off_t)offset) != (ssize_t)bytes.size())
        ADD_FAILURE() << "pwrite " << path;
    close(fd);
}

std::vector<std::string> vxlines(const std::string &text) {
    std::vector<std::string> v;
    std::string cur;
    for (char c : text) {
        if (c == '\n') { v.push_back(cur); cur.clear(); }
        else cur += c;
    }
    // Keeps a last line that has no newline. A final newline adds no empty line, but empty lines
    // inside stay: "a\n\nb" gives a, an empty line and b.
    if (!cur.empty()) v.push_back(cur);
    return v;
}

long vxlastsector(const std::string &log) {
    long s = -1;
    // The match must be at the start of a line, and later lines replace earlier ones. strtol stops
    // after the digits, so "Sector 19 ..." gives 19.
    for (auto &l : vxlines(log))
        if (l.rfind("Sector ", 0) == 0) s = std::strtol(l.c_str() + 7, nullptr, 10);
    return s;
}

vxresult vxrun(const vxsession &s) {
    vxresult r;
    // The session's own home, configuration and working directories are short host paths
    // like a user's, so the program names its files by their paths whatever TMPDIR is.
    std::string tmp = vxshorttempdir();
    r.dir = s.dir.empty() ? tmp + "/cwd" : s.dir;
    std::string config = tmp + "/config";
    r.configdir = config + "/vorbix";
    vxsh("mkdir -p " + quote(r.dir) + " " + quote(r.configdir));
    // No value means no file at all, while an empty string writes an empty VORBIX.INI.
    if (s.ini) vxwritefile(r.configdir + "/VORBIX.INI", *s.ini);
    std::string logpath = tmp + "/screen.log", errpath = tmp + "/stderr";

    // The wrapping command and its options come first, so the program and its arguments become the
    // tail of that command line.
    std::vector<std::string> argv = s.wrap;
    for (const char *a : {VX_BINARY, "--headless", "--screen-log"}) argv.push_back(a);
    argv.push_back(logpath);
    if (s.keys) { argv.push_back("--keys"); argv.push_back(*s.keys); }
    for (auto &a : s.args) argv.push_back(a);

    // A predictable environment: our own HOME and config directory, a plain shell.
    std::map<std::string, std::string> env;
    for (char **e = environ; *e; e++) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    // Dropped from the inherited environment only; the session's own additions come later and can
    // set them again.
    for (const char *drop : {"INIT", "PROMPT", "COMSPEC"}) env.erase(drop);
    env["HOME"] = tmp;
    env["XDG_CONFIG_HOME"] = config;
    env["XDG_STATE_HOME"] = tmp + "/state";
    r.statedir = tmp + "/state/vorbix";
    env["SHELL"] = "/bin/sh";
    env["TERM"] = "dumb";
    // Last, so that a test can replace any of the values set above.
    for (auto &kv : s.env) env[kv.first] = kv.second;
    std::vector<std::string> envs;
    for (auto &kv : env) envs.push_back(kv.first + "=" + kv.second);

    // These arrays point into the strings of argv and envs, so neither may change from here to the
    // exec. They are built before the fork because in a threaded program the child could hang on
    // an allocator lock another thread held.
    std::vector<char *> cargv, cenv;
    for (auto &a : argv) cargv.push_back(const_cast<char *>(a.c_str()));
    cargv.push_back(nullptr);
    for (auto &e : envs) cenv.push_back(const_cast<char *>(e.c_str()));
    cenv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        // The child leaves through _exit, so it runs none of the test program's destructors. 126
        // means the setup failed and 127 that the exec did, as in a shell.
        if (chdir(r.dir.c_str()) != 0) _exit(126);
        int in = open("/dev/null", O_RDONLY);
        int out = s.stdoutfile.empty() ? open("/dev/null", O_WRONLY)
                                       : open(s.stdoutfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0); dup2(out, 1); dup2(err, 2);
        setsid();  // no controlling terminal: the session can never reach a real one
        // Without a wrapper VX_BINARY is used as a path; a wrapper such as strace is looked up in
        // PATH.
        if (s.wrap.empty()) execve(cargv[0], cargv.data(), cenv.data());
        else execvpe(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(s.timeout);
    for (;;) {
        // WNOHANG returns at once while the child still runs, which lets the loop watch the
        // deadline.
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Waits for the killed child so that no zombie is left and status is filled in; a kill
            // shows as code 137.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "session timed out after " << s.timeout << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Read only once the child has ended, so the files are complete. One that was never made reads
    // as empty.
    r.log = vxreadfile(logpath);
    r.lines = vxlines(r.log);
    r.err = vxreadfile(errpath);
    if (!s.stdoutfile.empty()) r.out = vxreadfile(s.stdoutfile);
    return r;
}

vxresult vxrun(const std::vector<std::string> &args, const std::string &keys,
               const std::optional<std::string> &ini, const std::map<std::string, std::string> &env) {
    vxsession s;
    s.args = args;
    // This form always passes --keys, even with empty text; a session without a key script needs a
    // vxsession.
    s.keys = keys;
    s.ini = ini;
    s.env = env;
    return vxrun(s);
}

::testing::AssertionResult logcontains(const std::string &log, const std::string &block) {
    auto l = vxlines(log), b = vxlines(block);
    if (b.empty()) return ::testing::AssertionSuccess();
    // Written as a sum because the sizes are unsigned: l.size() - b.size() would wrap to a huge
    // number for a block longer than the log.
    for (size_t i = 0; i + b.size() <= l.size(); i++) {
        size_t k = 0;
        while (k < b.size() && l[i + k] == b[k]) k++;
        if (k == b.size()) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "lines not found in the screen log:\n" << block
                                         << "\n---- screen log ----\n" << log << "--------------------";
}

::testing::AssertionResult loghas(const std::string &log, const std::string &text) {
    if (log.find(text) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "text not found in the screen log: \"" << text
                                         << "\"\n---- screen log ----\n" << log << "--------------------";
}
