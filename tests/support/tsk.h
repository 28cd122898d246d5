// What The Sleuth Kit reads from an image, parsed once for every test that checks against it.
//
//   tskfs t = vxfsstat(img);                // fsstat, or fsstat -o N for a partition
//   EXPECT_EQ(diskinfo.rootsec, t.rootsec);
//   for (const tskname &n : vxfls(img, "-rd")) ...
#pragma once
#include <string>
#include <vector>

// One line of fsstat's FAT CONTENTS: the sectors first..last of a run of clusters and
// where the chain goes on.
struct tskrun {
    enum { END = -1, BAD = -2 };
    long first = 0, last = 0, count = 0;
    long next = END;                // first sector of the next run, or END or BAD
};

// fsstat's answer; -1 (or empty) for every figure it did not give.
struct tskfs {
    std::string type;               // "FAT12", "FAT16"
    std::string oem;                // OEM Name
    std::string label;              // Volume Label (Root Directory), blanks cut
    long fatsec = -1, fatend = -1;  // FAT 0
    long rootsec = -1, dirend = -1; // Root Directory
    long datasec = -1;              // first sector of the cluster area
    long lastsec = -1;              // last sector of the file system
    long secsize = -1, clustsize = -1;   // bytes
    long maxclust = -1;             // the last of the Total Cluster Range 2 - N
    std::vector<tskrun> runs;       // FAT CONTENTS
    std::string text;               // everything fsstat wrote, for failure messages

    // Clusters the FAT shows in use (chains, end marks, bad clusters), and the rest.
    long usedclusters() const;
    long freeclusters() const { return maxclust - 1 - usedclusters(); }
};

// fsstat of an image, or of the file system that starts at sector offset in it.
tskfs vxfsstat(const std::string &img, long offset = 0);

// One line of fls.
struct tskname {
    std::string type;               // "r/r", "d/d", "v/v" ...
    bool deleted = false;           // the "*" of a deleted entry
    long inode = -1;
    std::string name;               // as fls prints it (a path with -p or -d -r)
    int depth = 0;                  // the "+" marks of -r
};

// fls <opts> img, one entry per line.
std::vector<tskname> vxfls(const std::string &img, const std::string &opts = "");

// The first sector of a file or directory (a path from the root, "/" between names),
// through ifind and istat; the root directory's for ""; -1 when not found.
long vxtsksector(const std::string &img, const std::string &path);

// The value after "label" at the start of a line of text, up to the line's end ("" when
// there is no such line); and the number that starts it (-1 when none does).
std::string vxfield(const std::string &text, const std::string &label);
long vxnumber(const std::string &text, const std::string &label);
