// Disk images for tests.
#include "support/images.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

int run(const std::string &cmd) {
    int st = std::system(cmd.c_str());
    if (st == -1) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

std::string runout(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

std::string mkfat(const std::string &dir, const std::string &name, uint64_t bytes,
                  const std::string &mkfsargs) {
    std::string path = dir + "/" + name;
    std::string cmd = "rm -f '" + path + "' && truncate -s " + std::to_string(bytes) + " '" + path +
                      "' && mkfs.fat " + mkfsargs + " '" + path + "' >/dev/null 2>&1";
    return run(cmd) == 0 ? path : "";
}

std::string readbytes(const std::string &path, uint64_t offset, size_t n) {
    std::ifstream f(path, std::ios::binary);
    f.seekg((std::streamoff)offset);
    std::string s(n, '\0');
    f.read(s.data(), (std::streamsize)n);
    s.resize((size_t)f.gcount());
    return s;
}

std::string readall(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
