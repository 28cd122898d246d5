// Any bytes as the host command line (arguments split at NUL bytes), parsed in a
// scratch working directory that holds a floppy image, a small fixed image, a folder
// and a keys file. What the parser leaves is a command line the program can take.
// Run with -close_fd_mask=3: the refusals and --help write to the standard streams.
#include "fuzzsupport.h"

#include "platform/dos.h"
#include "platform/dos/drives.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void setup()
{
    const std::string &d = fz::scratch();
    const std::vector<uint8_t> &f = fz::blank();
    fz::writefile(d + "/a.img", f.data(), f.size());
    fz::writefile(d + "/c.img", f.data(), 64 * 1024);
    fz::writefile(d + "/k.txt", (const uint8_t *)"n<Enter>q", 9);
    std::string sub = d + "/dir";
    if (mkdir(sub.c_str(), 0755) != 0 && errno != EEXIST) fz::fail("no folder");
}

// The parse runs in the scratch directory; the fuzzer's own paths (the corpus, given
// relative to where it started) are read from where it started.
struct inscratch {
    int back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    inscratch()
    {
        if (back < 0 || chdir(fz::scratch().c_str()) != 0) fz::fail("no scratch directory");
    }
    ~inscratch()
    {
        if (fchdir(back) != 0) fz::fail("cannot go back to the working directory");
        close(back);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (setup(), true);
    (void)ready;
    std::vector<std::string> args{"vorbix"};
    std::string cur;
    for (size_t i = 0; i < size && args.size() < 64; i++) {
        if (data[i]) cur += (char)data[i];
        else args.push_back(cur), cur.clear();
    }
    if (!cur.empty() && args.size() < 64) args.push_back(cur);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    fz::machine();
    inscratch here;
    hostopts o;
    static char *rest[256];
    int nrest = -1;
    int rc = host_parseargs((int)args.size(), argv.data(), &o, rest, &nrest);
    if (rc == 0) {
        if (nrest < 1 || nrest > 255 || rest[nrest] != nullptr) fz::fail("the rest of the line is not ended");
        for (int i = 0; i < nrest; i++)
            if (!rest[i]) fz::fail("a null in the rest of the line");
        if (o.memorykb < 1 || o.memorykb > 640) fz::fail("a memory size outside 1..640");
        int cur = dos_getdrive();
        if (cur < 0 || cur >= 26 || drv_kind(cur) != DRV_IMAGE) fz::fail("the default drive is no image");
    } else if (rc != EXIT_BADARGS && rc != -1) {
        fz::fail("an exit code other than 64");
    }
    fz::done();
    return 0;
}
