// The program loader (4Bh): runs a child with an argument list (no shell string) and the
// program's environment, hands it the terminal and waits for it.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/dos/driveops.h"
#include "platform/dos/hooks.h"
#include "platform/bios/term.h"

namespace vxf {
std::vector<const char *> env_block();
}
using namespace vxf;

static int g_childcode = -1;

// Where the program file is on the host: a name found along PATH, or the host file its
// back-end has for the path (a host path, a file of a folder drive).
static int locate(const char *path, std::string *out) {
    if (!path || !*path) return DOSERR_NOFILE;
    if (!strpbrk(path, "/\\:")) {
        const char *pv = dos_getenv("PATH");
        std::string paths = pv ? pv : "/usr/bin:/bin";
        size_t a = 0;
        while (a <= paths.size()) {
            size_t b = paths.find(':', a);
            if (b == std::string::npos) b = paths.size();
            std::string cand = (b > a ? paths.substr(a, b - a) : ".") + "/" + path;
            if (access(cand.c_str(), X_OK) == 0) { *out = cand; return 0; }
            a = b + 1;
        }
        return DOSERR_NOFILE;
    }
    dpath p;
    if (int e = path_parse(path, P_HOST, &p)) return e;
    if (!p.hasname) return DOSERR_NOFILE;
    dloc dir;
    if (int e = drive_dir(p, &dir)) return e;
    return dir.ops->program(dir, drive_name(p), out);
}

int dos_exec(const char *path, const char *const *args) {
    std::string file;
    if (int e = locate(path, &file)) return fail(e);
    struct stat st;
    if (stat(file.c_str(), &st) != 0) return fail(hosterr(errno));
    if (!S_ISREG(st.st_mode)) return fail(DOSERR_ACCESS);
    std::vector<const char *> argv;
    if (args && args[0]) {
        for (const char *const *a = args; *a; a++) argv.push_back(*a);
    } else {
        argv.push_back(path);
    }
    argv.push_back(nullptr);
    std::vector<const char *> envp = env_block();

    if (dos_hooks.beforeexec) dos_hooks.beforeexec();
    int pfd[2];
    if (pipe2(pfd, O_CLOEXEC) != 0) return fail(DOSERR_NOHANDLES);
    // Keys typed in the child are the child's: the parent ignores the terminal's signals
    // while it waits, as a command processor does.
    struct sigaction ign {}, oldint {}, oldquit {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    term_suspend();
    sigaction(SIGINT, &ign, &oldint);
    sigaction(SIGQUIT, &ign, &oldquit);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        close(pfd[0]);
        execve(file.c_str(), const_cast<char *const *>(argv.data()),
               const_cast<char *const *>(envp.data()));
        int err = errno;
        ssize_t w = write(pfd[1], &err, sizeof err);
        (void)w;
        _exit(127);
    }
    close(pfd[1]);
    int rc = 0;
    if (pid < 0) {
        rc = DOSERR_NOHANDLES;
    } else {
        int err = 0;
        ssize_t n;
        do n = read(pfd[0], &err, sizeof err); while (n < 0 && errno == EINTR);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        if (n == sizeof err) {
            rc = err == ENOEXEC ? 11 : hosterr(err);   // 11: invalid format
        } else {
            g_childcode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    close(pfd[0]);
    sigaction(SIGINT, &oldint, nullptr);
    sigaction(SIGQUIT, &oldquit, nullptr);
    term_resume();
    return rc ? fail(rc) : 0;
}

int dos_childcode() { return g_childcode; }
