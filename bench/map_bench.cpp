// The map of a dense FAT16 image of about 500 MB (20 000 files in 400 directories, made by
// bench/mkdense.sh): `vorbix --map` against `fls -r` listing the same image, five rounds
// side by side, best time kept. Targets: the map is written in less time than fls takes,
// and the SVG is at most 2.3 MB. Then the picture is checked against The Sleuth Kit:
// rendered by rsvg-convert, every cell whose clusters fsstat calls free is drawn free and
// every cell it calls used is not; the cells wholly inside every hundredth file (istat)
// are each in the hue family of the file's top-level directory as the legend shows it.
//   map_bench [DIR]      the image is made in DIR (default /var/tmp) and removed after
#include "benchrun.h"
#include "tests/support/perceptual.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const int ROUNDS = 5;

double timed(const std::vector<std::string> &args, int *code) {
    runresult r = runprog(args);
    *code = r.code;
    return r.secs;
}

std::string shout(const std::string &cmd) {
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

long attr(const std::string &svg, const std::string &name) {
    size_t p = svg.find(" " + name + "=\"");
    return p == std::string::npos ? -1 : atol(svg.c_str() + p + name.size() + 3);
}

// The picture against The Sleuth Kit; the number of cells that disagree (-1: not checked).
long verify(const std::string &dir, const std::string &img, const std::string &svg) {
    if (system("command -v rsvg-convert >/dev/null && command -v python3 >/dev/null") != 0) return -1;
    std::string s = shout("cat '" + svg + "'");
    long cell = attr(s, "data-cell"), cols = attr(s, "data-cols"), x0 = attr(s, "data-x"), y0 = attr(s, "data-y"),
         group = attr(s, "data-group"), last = attr(s, "data-last");
    std::string png = dir + "/map_bench.png", cells = dir + "/map_bench_cells.svg";
    if (system(("sed '/<g id=\"links\"/,/<\\/g>/d' '" + svg + "' > '" + cells + "' && rsvg-convert '" + cells +
                "' -o '" + png + "'").c_str()) != 0)
        return -1;
    // fsstat: the used clusters, from its FAT contents in sectors
    std::string fs = shout("fsstat '" + img + "'");
    long area = 0, secsize = 0, clustbytes = 0;
    sscanf(fs.c_str() + fs.find("** Cluster Area: "), "** Cluster Area: %ld", &area);
    sscanf(fs.c_str() + fs.find("Sector Size: "), "Sector Size: %ld", &secsize);
    sscanf(fs.c_str() + fs.find("Cluster Size: "), "Cluster Size: %ld", &clustbytes);
    long spc = clustbytes / secsize;
    std::set<long> used;
    std::istringstream in(fs.substr(fs.find("FAT CONTENTS")));
    for (std::string line; std::getline(in, line);) {
        long a, b;
        if (sscanf(line.c_str(), "%ld-%ld", &a, &b) == 2)
            for (long t = a; t <= b; t += spc) used.insert((t - area) / spc + 2);
    }
    // every hundredth file of the listing, its clusters by istat, in parallel
    std::string ls = shout("fls -r -p '" + img + "' | grep '^r/r' | awk 'NR % 100 == 1' | sed 's/^r\\/r \\([0-9]*\\):.*/\\1/'");
    // each answer written at once (a few hundred bytes, one write), so that the parallel
    // ones do not interleave
    std::string ist = shout("echo '" + ls + "' | xargs -P 8 -n 1 sh -c 'out=$(istat \"" + img +
                            "\" $0 | sed -n \"/^Sectors:/,\\$p\"); printf \"== %s\\n%s\\n\" \"$0\" \"$out\"'");
    // each sampled file's top-level directory by its long name, as the legend names it
    std::map<std::string, std::string> topof;   // inode: its part
    std::istringstream paths(shout("fls -r -p '" + img + "' | grep '^r/r' | awk 'NR % 100 == 1'"));
    for (std::string line; std::getline(paths, line);) {
        std::string inode = line.substr(4, line.find(':') - 4), path = line.substr(line.find('\t') + 1);
        topof[inode] = path.find('/') == std::string::npos ? "\\ (its own files)" : "\\" + path.substr(0, path.find('/'));
    }
    std::map<std::string, std::set<long>> files;
    std::string cur;
    std::istringstream is(ist);
    for (std::string line; std::getline(is, line);) {
        if (line.rfind("== ", 0) == 0) cur = line.substr(3);
        else {
            std::istringstream ws(line);
            long sec;
            while (ws >> sec)
                if (sec >= area) files[cur].insert((sec - area) / spc + 2);
        }
    }
    std::string pts;
    for (long c = 2; c <= last; c += group) {
        long i = (c - 2) / group;
        pts += std::to_string(x0 + i % cols * cell + 3) + " " + std::to_string(y0 + i / cols * cell + 3) + "\n";
    }
    std::string ptsfile = dir + "/map_bench_points";
    if (FILE *f = fopen(ptsfile.c_str(), "w")) {
        fputs(pts.c_str(), f);
        fclose(f);
    }
    std::istringstream px(shout("python3 '" VX_SOURCE_DIR "/tests/tools/pngpixels.py' '" + png + "' < '" + ptsfile + "'"));
    std::map<long, std::string> colour;
    long c = 2;
    for (std::string line; std::getline(px, line); c += group) colour[c] = line.substr(line.rfind(' ') + 1);
    long wrong = 0;
    for (auto &[first, col] : colour) {
        int n = 0, u = 0;
        for (long d = first; d < first + group && d <= last; d++, n++) u += used.count(d) > 0;
        if ((2 * u < n && col != "eeeeee") || (2 * u > n && col == "eeeeee")) wrong++;
    }
    // the legend's summary against fsstat's FAT and fls's files (every file of the image
    // has a byte, so a cluster)
    long nclust = -1, nused = -1, nfree = -1, nfiles = -1;
    size_t sum = s.find("<text", s.find("<g id=\"legend\">"));
    sscanf(s.c_str() + s.find('>', sum) + 1, "%ld clusters: %ld used (%*[^)]), %ld free", &nclust, &nused, &nfree);
    sscanf(s.c_str() + s.find('>', s.find("<text", sum + 1)) + 1, "%ld files", &nfiles);
    long flsfiles = atol(shout("fls -r '" + img + "' | grep '^[+ ]*r/r [0-9]*:' | grep -vc 'Volume Label Entry'").c_str());
    long maxclust = 0;
    sscanf(fs.c_str() + fs.find("Total Cluster Range: "), "Total Cluster Range: 2 - %ld", &maxclust);
    long tclust = maxclust - 1, tused = (long)used.size();
    printf("  legend: %ld clusters, %ld used, %ld free, %ld files; fsstat and fls: %ld, %ld, %ld, %ld\n", nclust, nused,
           nfree, nfiles, tclust, tused, tclust - tused, flsfiles);
    if (nclust != tclust || nused != tused || nfree != tclust - tused || nfiles != flsfiles) wrong++;
    // the legend's parts: label, base colour
    std::map<std::string, std::string> parts;
    size_t head = s.find("the directories that hold the most clusters", s.find("<g id=\"legend\">"));
    std::istringstream leg(s.substr(head, s.find("</g>", head) - head));
    std::string l;
    std::getline(leg, l);
    while (std::getline(leg, l) && l.find("fill=\"#") != std::string::npos) {
        size_t t = l.find('>', l.find("<text")) + 1;
        parts[l.substr(t, l.rfind(": ") - t)] = l.substr(l.find("fill=\"#") + 7, 6);
    }
    auto hueof = [](const std::string &c) { return perceptual::hueof(perceptual::seen(c)); };
    for (auto &[inode, cl] : files) {
        for (auto &[first, col] : colour) {
            bool inside = true;
            for (long d = first; d < first + group && d <= last; d++) inside &= cl.count(d) > 0;
            if (!inside) continue;
            // nearest to its part's base hue, and close to it
            std::string near;
            double gap = 360;
            for (auto &[part, base] : parts) {
                double g = perceptual::huegap(hueof(col), hueof(base));
                if (g < gap) gap = g, near = part;
            }
            if (near != topof[inode] || gap > 8) wrong++;
        }
    }
    printf("  checked: %zu cells against fsstat, %zu files against istat in %zu parts\n", colour.size(), files.size(),
           parts.size());
    unlink(png.c_str());
    unlink(cells.c_str());
    unlink(ptsfile.c_str());
    return wrong;
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir = argc > 1 ? argv[1] : "/var/tmp";
    std::string img = dir + "/map_bench.img", svg = dir + "/map_bench.svg";
    std::string make = "bash '" VX_SOURCE_DIR "/bench/mkdense.sh' '" + img + "' 500 16 20000 400 16";
    if (system(make.c_str()) != 0) {
        fprintf(stderr, "map_bench: could not make %s\n", img.c_str());
        return 1;
    }
    system(("cat '" + img + "' > /dev/null").c_str());     // into the page cache
    double vbest = 1e9, fbest = 1e9;
    int vcode = -1, fcode = -1;
    for (int round = 0; round < ROUNDS; round++) {
        double t = timed({VX_BINARY, "--no-folder", "--map", svg, img}, &vcode);
        if (t < vbest) vbest = t;
        t = timed({"fls", "-r", img}, &fcode);
        if (t < fbest) fbest = t;
    }
    struct stat st {};
    stat(svg.c_str(), &st);
    double mb = st.st_size / 1e6;
    printf("dense FAT16 image of 500 MB, 20 000 files in 400 directories\n");
    printf("  vorbix --map:   %7.3f s (exit %d)\n", vbest, vcode);
    printf("  fls -r:         %7.3f s\n", fbest);
    printf("  against fls:    %7.2f (target < 1) %s\n", vbest / fbest, vbest < fbest ? "ok" : "MISSED");
    printf("  SVG size:       %7.2f MB (target <= 2.3) %s\n", mb, mb <= 2.3 ? "ok" : "MISSED");
    long wrong = verify(dir, img, svg);
    if (wrong < 0) printf("  picture not checked (rsvg-convert or python3 missing)\n");
    else printf("  cells that disagree with The Sleuth Kit: %ld %s\n", wrong, wrong ? "MISSED" : "ok");
    unlink(img.c_str());
    unlink(svg.c_str());
    return vcode <= 1 && vbest < fbest && mb <= 2.3 && wrong <= 0 ? 0 : 2;
}
