// Disk images for tests, made with the real tools at test time.
//
//   std::string d = vxtempdir();
//   std::string img = mkfat(d, "f.img", 1474560, "");            // a 1.44 MB floppy
//   std::string big = mkfat(d, "h.img", 64 << 20, "-F 16 -S 1024");
//   run("MTOOLS_SKIP_CHECK=1 mcopy -i " + img + " /etc/hosts ::HOSTS");
#pragma once
#include <cstdint>
#include <string>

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
