// What the DOS file services share inside the platform: 8.3 names, parsed paths, the
// current directories and the failing of a call. The drive back-ends are in driveops.h.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vxf {

using name11 = std::array<uint8_t, 11>;   // blank-padded NAME + EXT, as in a directory entry

// ---- names (paths.cpp) -------------------------------------------------------------------
// A typed name to its 11-byte form: upper case, name and extension cut to 8 and 3 as DOS
// does; with wild, '*' fills the rest of its field with '?'. 0, or 1 for an invalid name.
int name_tofcb(const char *s, size_t n, int wild, name11 *out);
// A host file name as DOS sees it: 1 when it is a valid 8.3 name in any letter case.
int name_fromhost(const char *host, name11 *out);
void name_format(const name11 &n, char *buf13);          // "NAME.EXT", "." and ".." kept
bool name_match(const name11 &pat, const name11 &n);     // '?' matches any byte
bool name_isdots(const name11 &n);                       // "." or ".."

// ---- paths (paths.cpp) -------------------------------------------------------------------
enum { P_HOST = 1,      // a path beginning with / or ~/ is a host path
       P_WILD = 2,      // the last component may hold * and ?
       P_ALLDIR = 4 };  // every component is a directory (change directory)
struct dpath {
    int host = 0;                 // 1: hostpath names a file of the machine (hasname is 1,
    std::string hostpath;         // name the 8.3 form of its last part or all blank)
    int d0 = -1;                  // drive, 0 = A:
    std::vector<name11> dirs;     // directory from the root of the drive
    name11 name{};                // last component
    int hasname = 0;              // 0: the path names the directory itself
};
int path_parse(const char *path, int flags, dpath *out);  // 0 or a DOS error
enum { MAXCWD = 63 };             // longest current directory text

// ---- current directories (curdir.cpp) ------------------------------------------------------
const std::vector<name11> &curdir_of(int d0);
void curdir_reset();
std::string curdir_text(const std::vector<name11> &dirs); // "DOS\UTIL"

// ---- failing a call (files.cpp) ------------------------------------------------------------
// Records a failed DOS call: the extended error and the run-time library's error number
// (rt_errno of rtl.h, defined with it so that every DOS call can set it); returns err.
int fail(int err);
uint8_t *dta_default();
void find_reset();
void handles_reset();
void env_reset();

// ---- the configuration directory (env.cpp) -------------------------------------------------
// Its host path is handed to the program as its own directory; when that would not fit
// the program's 80-byte path buffers, the alias stands for it instead.
#define CONFIG_ALIAS "[config]"   // '[' is no DOS name character: no DOS path begins so
#define WORKDIR_ALIAS "[cwd]"     // the same for the user's working directory
enum { PROGPATHMAX = 79 };        // longest path the program can keep
const std::string &config_dir();
const std::string &work_dir();    // "" when it cannot be read
// -1 when path begins with neither alias; else 0 with the host path of the one 8.3
// name that follows it, or DOSERR_NOPATH for anything else after it.
int config_alias(const char *path, std::string *host);
// Makes the configuration directory (mode 0700) when path names a file directly in it.
void makeconfigdir(const std::string &path);

} // namespace vxf
