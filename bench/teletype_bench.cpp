// Teletype output of 8 MB of text to the screen: headless, and with the terminal renderer
// attached inside tmux. Reports both times, their ratio and the frames drawn per 20 ms.
//   teletype_bench             runs both (the terminal run in a private tmux server)
//   teletype_bench --term F    the terminal run itself, results into F
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/bios/termdev.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

const size_t TEXT = 8u << 20;

// The seed is fixed, so the headless run and the separate --term process print identical bytes.
// Lines hold 10 to 79 characters before CR LF, one short of the 80 columns tmux is given.
std::string text() {
    std::string t;
    t.reserve(TEXT);
    uint32_t r = 12345;
    while (t.size() < TEXT) {
        r = r * 1103515245 + 12345;
        int len = 10 + (int)((r >> 16) % 70);
        for (int i = 0; i < len; i++) {
            // The 32-bit product wraps by design; the upper half is used because the low bits of
            // such a generator repeat quickly.
            r = r * 1103515245 + 12345;
            t += (r >> 16) % 7 == 0 ? ' ' : (char)('a' + (r >> 16) % 26);
        }
        t += "\r\n";
    }
    // The last line can overshoot by up to 80 bytes, so the text is cut to exactly 8388608,
    // perhaps in mid-line.
    t.resize(TEXT);
    return t;
}

double run(const std::string &t) {
    auto t0 = std::chrono::steady_clock::now();
    for (unsigned char c : t) bios_teletype(c);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

}  // namespace

int main(int argc, char **argv) {
    std::string t = text();
    // This branch runs inside the tmux pane that the loop below opens. Its standard output is the
    // pane, so the figures go back through a file.
    if (argc == 3 && std::strcmp(argv[1], "--term") == 0) {
        hostopts o;
        char err[256];
        if (bios_start(&o, err, sizeof err) != 0 || !term_active()) {
            std::fprintf(stderr, "no terminal: %s\n", err);
            return 1;
        }
        double ms = run(t);
        long frames = term_frames();
        long long gap = term_mingap();
        bios_stop();
        FILE *f = std::fopen(argv[2], "w");
        if (!f) return 1;
        std::fprintf(f, "%f %ld %lld\n", ms, frames, gap);
        std::fclose(f);
        return 0;
    }

    bios_reset(25, 640);
    double headless = 1e30;
    for (int i = 0; i < 3; i++) headless = std::min(headless, run(t));

    std::string sock = "vxbench-" + std::to_string(getpid());
    std::string out = "/tmp/" + sock + ".out";
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = 0;
    double best = 1e30;
    long bestframes = 0;
    long long bestgap = -1;
    for (int i = 0; i < 3; i++) {
        // Without this the poll below could take the previous round's figures for the new ones.
        std::remove(out.c_str());
        // new-session -d returns at once, hence the polling; -f /dev/null keeps the user's tmux
        // settings out.
        std::string cmd = "tmux -L " + sock + " -u -f /dev/null new-session -d -x 80 -y 25 '" +
                          std::string(self) + " --term " + out + "'";
        if (std::system(cmd.c_str()) != 0) { std::fprintf(stderr, "tmux failed\n"); return 1; }
        double ms = 0;
        long frames = -1;
        long long gap = -1;
        for (int w = 0; w < 6000 && frames < 0; w++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (FILE *f = std::fopen(out.c_str(), "r")) {
                // A file caught before all three values are in it may already have set frames, so
                // -1 is put back to keep waiting, for 6000 naps of 10 ms at most.
                if (std::fscanf(f, "%lf %ld %lld", &ms, &frames, &gap) != 3) frames = -1;
                std::fclose(f);
            }
        }
        std::system(("tmux -L " + sock + " kill-server 2>/dev/null").c_str());
        if (frames < 0) { std::fprintf(stderr, "the terminal run gave no result\n"); return 1; }
        // Frames and gap come from the fastest round, so they belong to the time they are divided
        // by.
        if (ms < best) { best = ms; bestframes = frames; bestgap = gap; }
    }
    std::remove(out.c_str());
    std::printf("teletype of %zu bytes\n", TEXT);
    std::printf("  headless:           %8.1f ms\n", headless);
    std::printf("  terminal (tmux):    %8.1f ms, %ld frames\n", best, bestframes);
    std::printf("  ratio:              %8.2f (at most 2)\n", best / headless);
    // For example, 18 frames in 400 ms are 18 / 20 = 0.90.
    std::printf("  frames per 20 ms:   %8.2f (at most 1; the first frame comes at once)\n",
                bestframes / (best / 20.0));
    std::printf("  shortest gap:       %8.1f ms between two frames (at least 20)\n", bestgap / 1e6);
    return 0;
}
