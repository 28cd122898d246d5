// --undelete-all on a dense FAT16 image of about 500 MB (20 000 files in 400 directories,
// made by bench/mkdense.sh), every fiftieth file of it then deleted:
// `vorbix --undelete-all --to DIR` against `tsk_recover -e` on the same image, five
// rounds side by side, best time kept, each into a directory of its own made empty
// before the round. Target: at most half the time tsk_recover -e takes. tsk_recover
// without -e (the deleted files only, the same ones VORBIX writes) is shown beside it.
//   undelete_bench [DIR]   the image and the outputs are made in DIR (default /var/tmp)
//                          and removed after
#include "benchrun.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char **argv) {
    std::string dir = argc > 1 ? argv[1] : "/var/tmp";
    std::string img = dir + "/undelete_bench.img", out = dir + "/undelete_bench.out";
    if (!makedeleted(img)) {
        fprintf(stderr, "undelete_bench: could not make %s\n", img.c_str());
        return 1;
    }
    auto fresh = [&] { return system(("rm -rf '" + out + "' && mkdir '" + out + "'").c_str()) == 0; };
    const int ROUNDS = 5;
    double vbest = 1e9, tbest = 1e9, dbest = 1e9;
    int vcode = -1, tcode = -1, dcode = -1;
    for (int round = 0; round < ROUNDS; round++) {
        if (!fresh()) return 1;
        runresult v = runprog({VX_BINARY, "--no-folder", "--undelete-all", "--to", out + "/v", img});
        if (v.secs < vbest) vbest = v.secs, vcode = v.code;
        runresult t = runprog({"tsk_recover", "-e", img, out + "/t"});
        if (t.secs < tbest) tbest = t.secs, tcode = t.code;
        runresult d = runprog({"tsk_recover", img, out + "/d"});
        if (d.secs < dbest) dbest = d.secs, dcode = d.code;
    }
    std::string count = "find '" + out + "/v' -type f | wc -l";
    FILE *p = popen(count.c_str(), "r");
    long files = 0;
    if (p) {
        if (fscanf(p, "%ld", &files) != 1) files = 0;
        pclose(p);
    }
    printf("dense FAT16 image of 500 MB, 20 000 files in 400 directories, every fiftieth deleted\n");
    printf("  vorbix --undelete-all:  %7.3f s (exit %d, %ld files)\n", vbest, vcode, files);
    printf("  tsk_recover -e:         %7.3f s (exit %d)\n", tbest, tcode);
    printf("  tsk_recover:            %7.3f s (exit %d)\n", dbest, dcode);
    printf("  against tsk_recover -e: %7.2f (target <= 0.5) %s\n", vbest / tbest, vbest <= 0.5 * tbest ? "ok" : "MISSED");
    printf("  against tsk_recover:    %7.2f\n", vbest / dbest);
    system(("rm -rf '" + out + "'").c_str());
    unlink(img.c_str());
    return vcode <= 1 && vbest <= 0.5 * tbest ? 0 : 2;
}
