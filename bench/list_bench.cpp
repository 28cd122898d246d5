// --list on a dense FAT16 image of about 500 MB (20 000 files in 400 directories, made by
// bench/mkdense.sh), every fiftieth file of it then deleted:
// `vorbix --list` against `fls -r -d` on the same image, five rounds side by side, best
// time kept. Target: at most half the time fls takes.
//   list_bench [DIR]      the image is made in DIR (default /var/tmp) and removed after
#include "benchrun.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char **argv) {
    std::string dir = argc > 1 ? argv[1] : "/var/tmp";
    std::string img = dir + "/list_bench.img";
    if (!makedeleted(img)) {
        fprintf(stderr, "list_bench: could not make %s\n", img.c_str());
        return 1;
    }
    const int ROUNDS = 5;
    double vbest = 1e9, fbest = 1e9;
    int vcode = -1, fcode = -1;
    for (int round = 0; round < ROUNDS; round++) {
        runresult v = runprog({VX_BINARY, "--no-folder", "--list", img});
        if (v.secs < vbest) vbest = v.secs, vcode = v.code;
        runresult f = runprog({"fls", "-r", "-d", img});
        if (f.secs < fbest) fbest = f.secs, fcode = f.code;
    }
    printf("dense FAT16 image of 500 MB, 20 000 files in 400 directories, every fiftieth deleted\n");
    printf("  vorbix --list:  %7.3f s (exit %d)\n", vbest, vcode);
    printf("  fls -r -d:      %7.3f s (exit %d)\n", fbest, fcode);
    printf("  against fls:    %7.2f (target <= 0.5) %s\n", vbest / fbest, vbest <= 0.5 * fbest ? "ok" : "MISSED");
    unlink(img.c_str());
    return vcode <= 1 && vbest <= 0.5 * fbest ? 0 : 2;
}
