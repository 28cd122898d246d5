// Disk images for tests, made with the real tools at test time.
//
//   std::string d = vxtempdir();
//   std::string img = mkfat(d, "f.img", 1474560, "");            // a 1.44 MB floppy
//   std::string big = mkfat(d, "h.img", 64 << 20, "-F 16 -S 1024");
//   run("MTOOLS_SKIP_CHECK=1 mcopy -i " + img + " /etc/hosts ::HOSTS");
//
// or, from a list of files:
//
//   vximage plan;
//   plan.files = {{"HELLO.TXT", "hello\n"}, {"SUB/DEEP/F.TXT", "f"},
//                 {"HID.TXT", "h", "+h"}, vxremove("HELLO.TXT")};
//   std::string img = vxmkimage(d, "t.img", plan);
//   const std::string &ro = vxsharedimage(plan);   // once per test program, for readers
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Runs a shell command; returns its exit status (-1 when it could not run).
int run(const std::string &cmd);
// Runs a shell command and returns what it wrote to standard output.
std::string runout(const std::string &cmd);
// A sparse file of the given size in dir, formatted by `mkfs.fat <mkfsargs>`; returns its
// path, or "" when mkfs.fat failed.
std::string mkfat(const std::string &dir, const std::string &name, uint64_t bytes,
                  const std::string &mkfsargs);
// n bytes of a file at an offset (fewer at its end).
std::string readbytes(const std::string &path, uint64_t offset, size_t n);
// The whole file.
std::string readall(const std::string &path);

// One step of filling an image, done in list order (so a removal leaves a hole that the
// next file fills): a file with its bytes, a directory (a path that ends in "/"), the
// removal of an entry, or the volume label. Directories above a path are made as needed.
struct vxfile {
    enum kind { ADD, REMOVE, LABEL };
    std::string path;               // in the image, "/" between names; long names are fine
    std::string data;               // the file's bytes
    std::string attr;               // mattrib flags after the copy: "+h", "+s +r"
    std::string time;               // modification time for touch -d; default: now
    kind op = ADD;
    vxfile(std::string path, std::string data = "", std::string attr = "", std::string time = "")
        : path(std::move(path)), data(std::move(data)), attr(std::move(attr)), time(std::move(time)) {}
};
// Removes a file (or, with a trailing "/", an empty directory) at this point of the list.
vxfile vxremove(const std::string &path);
// Writes the volume label at this point of the list (the label entry takes the first
// free slot of the root then; mkfs.fat -n puts it first).
vxfile vxlabel(const std::string &name);

struct vximage {
    uint64_t bytes = 1474560;       // the image's size: a 1.44 MB floppy by default
    std::string mkfs;               // mkfs.fat arguments
    std::vector<vxfile> files;
};

// An image in dir made by mkfs.fat and filled by mtools as the list says; its path, or ""
// (with a test failure that shows the tools' output) when a tool failed.
std::string vxmkimage(const std::string &dir, const std::string &name, const vximage &plan);
// The same image made once per test program and handed to every caller with the same
// list: for tests and table rows that only read it. A caller that finds it changed since
// it was made (someone wrote to a shared image) fails.
const std::string &vxsharedimage(const vximage &plan);
// A plain 1.44 MB floppy (or one made with other mkfs.fat arguments), shared the same way.
const std::string &vxsharedfloppy(const std::string &mkfs = "");

// The tests that make loop devices or mount file systems on the host run only when
// VX_TEST_LOOP=1 asks for them: null then, else the reason to skip with.
const char *vxloopskip();

// n bytes of a fixed pseudo-random pattern: no two sectors of it alike, the same for a seed.
std::string vxpattern(size_t n, uint32_t seed);
