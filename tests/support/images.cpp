// Disk images for tests.
#include "support/images.h"
#include "support/session.h"

#include <gtest/gtest.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

// The command goes through the shell, so quoting and redirection inside it work.
int run(const std::string &cmd) {
    int st = std::system(cmd.c_str());
    if (st == -1) return -1;
    // A shell ended by a signal gives 128 plus the signal number, as shells report it themselves:
    // SIGKILL (9) reads as 137 and can't be taken for success.
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

std::string runout(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The exit status is dropped here, so a command that failed and one that printed nothing both
    // come back as an empty string.
    pclose(p);
    return out;
}

std::string mkfat(const std::string &dir, const std::string &name, uint64_t bytes,
                  const std::string &mkfsargs) {
    std::string path = dir + "/" + name;
    // The same image on every run: mkfs.fat draws the volume serial from the clock, and
    // where a test damages the boot record those bytes can decide what the image looks like.
    std::string serial = mkfsargs.find("-i ") == std::string::npos ? "-i 20010101 " : "";
    // Removing the old file first lets truncate start from nothing, so no bytes of an earlier
    // image of that name survive in the areas mkfs.fat leaves alone. mkfsargs stays unquoted
    // because the shell has to split it into separate arguments.
    std::string cmd = "rm -f '" + path + "' && truncate -s " + std::to_string(bytes) + " '" + path +
                      "' && mkfs.fat " + serial + mkfsargs + " '" + path + "' >/dev/null 2>&1";
    return run(cmd) == 0 ? path : "";
}

std::string readbytes(const std::string &path, uint64_t offset, size_t n) {
    std::ifstream f(path, std::ios::binary);
    f.seekg((std::streamoff)offset);
    std::string s(n, '\0');
    f.read(s.data(), (std::streamsize)n);
    // Cuts the string to what was really read: 512 bytes asked for at offset 1474304 of a
    // 1474560-byte floppy give 256. A file that can't be opened gives an empty string.
    s.resize((size_t)f.gcount());
    return s;
}

std::string readall(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

namespace {

std::string shq(const std::string &s) {
    std::string q = "'";
    for (char c : s) {
        // A single quote can't stand inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::string upper(std::string s) {
    // The cast matters for bytes above 127: toupper is undefined for a negative char.
    for (char &c : s) c = (char)toupper((unsigned char)c);
    return s;
}

// A shared image as it was just after it was made, for same() to compare with the file later.
struct made {
    std::string path;
    struct timespec mtime;
    off_t size;
};

bool same(const made &m) {
    struct stat st;
    // Only size and modification time are compared, down to the nanosecond, not the contents. A
    // file that is gone counts as changed.
    return stat(m.path.c_str(), &st) == 0 && st.st_size == m.size &&
           st.st_mtim.tv_sec == m.mtime.tv_sec && st.st_mtim.tv_nsec == m.mtime.tv_nsec;
}

made stamp(const std::string &path) {
    // The size stays -1 when the file can't be read. No real file has that size, so same() then
    // fails.
    made m{path, {}, -1};
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        m.mtime = st.st_mtim;
        m.size = st.st_size;
    }
    return m;
}

// Everything a plan says, as a key of the shared images.
std::string key(const vximage &s) {
    std::string k = std::to_string(s.bytes) + "\n" + s.mkfs + "\n";
    // The length goes in front of the data, so newlines inside a file's bytes can't pass for the
    // fields of the next step.
    for (const vxfile &f : s.files)
        k += std::to_string(f.op) + "\n" + f.path + "\n" + f.attr + "\n" + f.time + "\n" +
             std::to_string(f.data.size()) + "\n" + f.data;
    return k;
}

}  // namespace

vxfile vxremove(const std::string &path) {
    vxfile f(path);
    f.op = vxfile::REMOVE;
    return f;
}

vxfile vxlabel(const std::string &name) {
    // The label's text travels in the path field; vxmkimage hands it to mlabel.
    vxfile f(name);
    f.op = vxfile::LABEL;
    return f;
}

// Writes the source files to the host at once but only collects the mtools commands as text, then
// runs them all as one script. Files are held back in a batch, and flush() writes their mcopy line
// before any step that must come after them, which keeps the list's order.
std::string vxmkimage(const std::string &dir, const std::string &name, const vximage &plan) {
    std::string img = mkfat(dir, name, plan.bytes, plan.mkfs);
    if (img.empty()) {
        ADD_FAILURE() << "mkfs.fat " << plan.mkfs << " failed for " << dir << "/" << name;
        return "";
    }
    if (plan.files.empty()) return img;
    // One shell script for the lot; the sources sit next to the image until it is done.
    std::string src = dir + "/." + name + ".src", i = " -i " + shq(img) + " ";
    // With set -e the script stops at the first tool that fails, and its status reaches the check
    // after the run. MTOOLS_SKIP_CHECK keeps mtools from refusing images with unusual geometry.
    std::string sh = "set -e\nexport MTOOLS_SKIP_CHECK=1\n";
    mkdir(src.c_str(), 0755);
    // Directories already made, in upper case because FAT names ignore case: SUB/A and sub/B need
    // one mmd, and a second would fail.
    std::set<std::string> dirs;
    auto mkdirs = [&](const std::string &path) {
        // Each slash ends one ancestor, outermost first: SUB/DEEP/F.TXT makes SUB, then SUB/DEEP.
        // A directory step keeps its trailing slash, so the directory itself is made too.
        for (size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1)) {
            std::string d = path.substr(0, at);
            if (dirs.insert(upper(d)).second) sh += "mmd" + i + shq("::" + d) + "\n";
        }
    };
    // Files for one directory go in one mcopy (the tools start once, not once a file):
    // their sources sit in a folder of their own under their names in the image.
    struct batch {
        std::string parent, folder;
        std::set<std::string> names;
        std::vector<std::string> sources;
        bool keeptime = false;
    } b;
    auto flush = [&] {
        if (b.sources.empty()) return;
        // With -m mcopy keeps the source's modification time, which the touch line has set;
        // without it the copy gets the current time.
        sh += std::string("mcopy") + (b.keeptime ? " -m" : "") + i;
        for (const std::string &f : b.sources) sh += shq(f) + " ";
        sh += shq("::" + b.parent) + "\n";
        b.sources.clear();
        b.names.clear();
    };
    // mkfs.fat puts FAT32's FSInfo in sector 1.
    bool fat32 = plan.mkfs.find("-F 32") != std::string::npos;
    size_t sarg = plan.mkfs.find("-S ");
    // Needed for the FSInfo patch below: the hint is at byte 492 of sector 1, so dd seeks to 1004
    // with 512-byte sectors and to 1516 with -S 1024.
    uint32_t secsize = sarg == std::string::npos ? 512 : (uint32_t)std::stoul(plan.mkfs.substr(sarg + 3));
    int n = 0;
    for (const vxfile &f : plan.files) {
        bool isdir = !f.path.empty() && f.path.back() == '/';
        std::string p = isdir ? f.path.substr(0, f.path.size() - 1) : f.path;
        std::string target = shq("::" + p);
        if (f.op != vxfile::ADD || isdir) {
            // The held files must be in the image first, or a removal wouldn't find its file and a
            // label would take a slot meant for one of them.
            flush();
            if (f.op == vxfile::LABEL) {
                sh += "mlabel" + i + shq("::" + f.path) + "\n";
            } else if (f.op == vxfile::REMOVE) {
                sh += (isdir ? "mrd" : "mdel") + i + target + "\n";
                // Forgotten, so that a later file under the same directory makes it again.
                if (isdir) dirs.erase(upper(p));
                // On FAT32 mtools goes on where FSInfo's hint says, past the hole: the
                // hint made unknown sends it back to the start, into the hole.
                if (fat32) sh += "printf '\\377\\377\\377\\377' | dd of=" + shq(img) + " bs=1 seek=" +
                                 std::to_string(secsize + 492) + " conv=notrunc 2>/dev/null\n";
            } else {
                mkdirs(f.path);
            }
        } else {
            size_t slash = p.rfind('/');
            std::string parent = slash == std::string::npos ? "" : p.substr(0, slash);
            std::string base = p.substr(slash == std::string::npos ? 0 : slash + 1);
            // One mcopy has one target directory and one -m setting, and its source folder can
            // hold a name only once. A change in any of these ends the batch.
            if (b.parent != parent || b.names.count(upper(base)) || b.keeptime != !f.time.empty())
                flush();
            // Comes after the flush, so files of the previous batch take their clusters before a
            // new directory does.
            mkdirs(p);
            if (b.sources.empty()) {
                // The script runs only after this loop, so each batch needs its own folder: two
                // steps for HELLO.TXT with different bytes would otherwise overwrite one source.
                b.folder = src + "/" + std::to_string(n++);
                mkdir(b.folder.c_str(), 0755);
                b.parent = parent;
                b.keeptime = !f.time.empty();
            }
            std::string file = b.folder + "/" + base;
            std::ofstream(file, std::ios::binary) << f.data;
            if (!f.time.empty()) sh += "touch -d " + shq(f.time) + " " + shq(file) + "\n";
            b.sources.push_back(file);
            b.names.insert(upper(base));
        }
        if (!f.attr.empty()) {
            // mattrib needs the file in the image, so a file with attributes also closes its
            // batch.
            flush();
            sh += "mattrib" + i + f.attr + " " + target + "\n";
        }
    }
    flush();
    sh += "rm -rf " + shq(src) + "\n";
    std::string script = dir + "/." + name + ".sh", log = dir + "/." + name + ".log";
    std::ofstream(script) << sh;
    // The -x trace puts each command in the log, so the failure message shows which one stopped
    // the script. After a failure the sources, script and log stay in dir.
    if (run("sh -x " + shq(script) + " >" + shq(log) + " 2>&1") != 0) {
        ADD_FAILURE() << "filling " << img << " failed:\n" << readall(log);
        return "";
    }
    run("rm -f " + shq(script) + " " + shq(log));
    return img;
}

const std::string &vxsharedimage(const vximage &plan) {
    static std::map<std::string, made> images;
    static std::string dir;
    std::string k = key(plan);
    auto it = images.find(k);
    // An empty path marks an earlier attempt that failed; it is tried again without a second
    // complaint about a change.
    if (it != images.end() && !it->second.path.empty()) {
        if (same(it->second)) return it->second.path;
        ADD_FAILURE() << "the shared image " << it->second.path
                      << " changed after it was made: a test wrote to it";
    }
    if (dir.empty()) dir = vxtempdir();
    std::string name = "shared" + std::to_string(images.size()) + ".img";
    // A changed image is made again under its old file name, so paths handed out before lead to
    // the fresh copy. The caller that noticed still fails.
    if (it != images.end() && !it->second.path.empty())
        name = it->second.path.substr(it->second.path.rfind('/') + 1);
    std::string path = vxmkimage(dir, name, plan);
    // Adding to a map doesn't move its other elements, so references returned earlier stay valid
    // as more images are made.
    made &m = images[k];
    m = stamp(path);
    return m.path;
}

const std::string &vxsharedfloppy(const std::string &mkfs) {
    vximage plan;
    plan.mkfs = mkfs;
    return vxsharedimage(plan);
}

const char *vxloopskip() {
    const char *v = std::getenv("VX_TEST_LOOP");
    // Only the exact text 1 turns these tests on; unset, empty or 0 gives the reason to skip.
    if (v && std::string(v) == "1") return nullptr;
    return "makes loop devices or mounts file systems on the host: set VX_TEST_LOOP=1 to run it";
}

std::string vxpattern(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the low bits of such a generator repeat after a few steps.
        // Seed 1 becomes 1103527590, and the first byte is 0xC6.
        s[i] = char(seed >> 16);
    }
    return s;
}
