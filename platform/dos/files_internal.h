// What the DOS file services share inside the platform: 8.3 names, parsed paths, the
// current directories, directory entries and the directory back-ends behind them.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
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
    int host = 0;                 // 1: hostpath names a file of the machine
    std::string hostpath;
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

// ---- directory entries and directory back-ends (files.cpp) ---------------------------------
struct dentry {
    name11 name{};
    uint8_t attr = 0;
    uint16_t time = 0, date = 0;
    uint16_t clus = 0;
    uint32_t size = 0;
    uint32_t index = 0;           // slot in the directory (FAT) or place in the listing
    std::string host;             // host path of a folder or host entry
    std::string link;             // a host link: its own path (host is where it leads)
};
enum { LOC_FAT, LOC_FOLDER, LOC_HOST };
struct dloc {
    int kind = LOC_FAT;
    int d0 = -1;
    uint16_t clus = 0;            // FAT: first cluster, 0 = root directory
    std::string host;             // folder and host: the host directory
    std::string root;             // folder: the real path of the mounted folder
};
// The directory part of a parsed path; 0, 3 (path not found), 15 or a device error.
int loc_dir(const dpath &p, dloc *dir);
// The entry with the given name (no wildcards; labels and deleted entries never match).
int loc_lookup(const dloc &dir, const name11 &name, dentry *e);   // 0, 2 or an error
// Enumerates from slot 'from' on; fn returns false to stop. Damage ends the listing.
int loc_list(const dloc &dir, uint32_t from, const std::function<bool(const dentry &)> &fn);
// Host directory listing with DOS's view of names (folder drives, host paths), sorted;
// "." and ".." first below the root of a folder.
int host_list(const dloc &dir, std::vector<dentry> *out);
int host_stat(const std::string &path, dentry *e);        // attributes, size, time

// Failing DOS call: records the extended error and the run-time error number.
// Records a failed DOS call: the extended error and the run-time library's error number
// (rt_errno of rtl.h, which lives here so that every DOS call can set it); returns err.
int fail(int err);
uint8_t *dta_default();
void find_reset();
void handles_reset();
void env_reset();

// ---- the configuration directory (env.cpp) -------------------------------------------------
// Its host path is handed to the program as its own directory; when that would not fit
// the program's 80-byte path buffers, the alias stands for it instead.
#define CONFIG_ALIAS "[config]"   // '[' is no DOS name character: no DOS path begins so
enum { PROGPATHMAX = 79 };        // longest path the program can keep
const std::string &config_dir();
// -1 when path does not begin with the alias; else 0 with the host path of the one 8.3
// name that follows it, or DOSERR_NOPATH for anything else after it.
int config_alias(const char *path, std::string *host);
// Makes the configuration directory (mode 0700) when path names a file directly in it.
void makeconfigdir(const std::string &path);

} // namespace vxf

namespace vxf {
// ---- the handle table (handles.cpp) ----------------------------------------------------------
enum { HK_FREE, HK_CON, HK_FD, HK_FAT, HK_NUL };
struct hentry {
    int kind = HK_FREE;
    int fd = -1;                  // HK_FD: host descriptor
    int ownfd = 0;                // closed with the handle (not for fd 1 and 2)
    int mode = 0;                 // OPEN_READ, OPEN_WRITE, OPEN_RDWR
    int d0 = -1;                  // HK_FAT: drive, first cluster, size and position
    uint16_t start = 0;
    uint32_t size = 0, pos = 0;
    uint8_t attr = 0;
};
enum { NHANDLES = 20 };
int handle_new(const hentry &h, int *handle);  // 0 or DOSERR_NOHANDLES
int hostopen(const std::string &path, int flags, int perm, int *fd);  // 0 or a DOS error
int hosterr(int e);                            // errno to a DOS error
} // namespace vxf
