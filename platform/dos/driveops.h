// The drive interface under the DOS file services: one table of operations per kind of
// back-end (FAT image drives, folder drives, host paths). The INT 21h functions parse a
// path, pick the back-end, walk to its directory and call one operation; they never ask
// what kind of drive they are on. Every operation returns 0 or a DOS error.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/files_internal.h"

struct fffile;

namespace vxf {

struct driveops;

// One directory entry as the services see it, whatever holds it.
struct dentry {
    name11 name{};
    uint8_t attr = 0;
    uint16_t time = 0, date = 0;
    uint32_t clus = 0;            // FAT: first cluster
    uint32_t size = 0;
    uint32_t index = 0;           // slot in the directory (FAT) or place in the listing
    std::string host;             // host path of a folder or host entry
    std::string link;             // a host link: its own path (host is where it leads)
};

// A directory of a back-end, found by drive_dir; it holds nothing past the DOS call.
struct dloc {
    const driveops *ops = nullptr;
    int d0 = -1;                  // drive, 0 = A:; -1 for a host path
    uint32_t clus = 0;            // FAT: first cluster, 0 = root directory; a search that
                                  // resumes from the DTA finds the directory by it
    uint32_t maxclust = 0;        // FAT: highest valid cluster of the volume
    std::string host;             // folder and host: the host directory
    std::string root;             // folder: the real path of the mounted folder ("" for
                                  // a host path, which goes where it leads)
};

// The last component of a path as the operations take it: the 8.3 name on a drive, the
// whole path for a host path (whose names need not be 8.3 names).
struct dname {
    name11 dos{};
    std::string host;
};

// An open file (the handle table's entries).
enum { HK_FREE, HK_CON, HK_NUL, HK_FILE };
struct hentry {
    int kind = HK_FREE;
    const driveops *ops = nullptr; // HK_FILE: the back-end that reads and writes it
    int mode = 0;                  // OPEN_READ, OPEN_WRITE, OPEN_RDWR
    int fd = -1;                   // a host file: its descriptor
    int ownfd = 0;                 // closed with the handle (not for fd 1 and 2)
    int d0 = -1;                   // a FAT file: drive, first cluster, size and position
    uint32_t start = 0;
    uint32_t size = 0, pos = 0;
    uint8_t attr = 0;
    std::shared_ptr<fffile> fat;   // a FAT file: the driver's open file
    int timeset = 0;               // 5701h: the time close gives the file
    uint16_t tdate = 0, ttime = 0;
};

enum { NHANDLES = 20 };
int handle_new(const hentry &h, int *handle);  // handles.cpp: 0 or DOSERR_NOHANDLES
hentry *handle_get(int handle);                // an open handle's entry, or nullptr

using listfn = std::function<bool(const dentry &)>;

struct driveops {
    // The directory a path starts from: the root of the drive, or for a host path the
    // host directory its last component is in.
    int (*root)(const dpath &p, dloc *dir);
    // Into a subdirectory that lookup found in dir.
    int (*enter)(dloc *dir, const dentry &sub);
    // The entry with the name (no wildcards; labels, deleted entries, "." and ".." never
    // match): 0, DOSERR_NOFILE or a device error.
    int (*lookup)(const dloc &dir, const dname &name, dentry *e);
    // Enumerates from slot 'from' on; fn returns false to stop. Damage ends the listing.
    int (*list)(const dloc &dir, uint32_t from, const listfn &fn);
    // A directory again from its drive and number alone, for a search whose state is all
    // in the DTA (re-read at every step). nullptr: the back-end's searches are listed
    // once at find first and the listing kept.
    int (*resume)(int d0, uint32_t clus, dloc *dir);
    // Files by name. create makes the file or empties the one there is.
    int (*open)(const dloc &dir, const dname &name, int mode, hentry *h);
    int (*create)(const dloc &dir, const dname &name, uint16_t attr, hentry *h);
    int (*remove)(const dloc &dir, const dname &name);
    int (*mkdir)(const dloc &dir, const dname &name);
    // The host file a program name stands for (the loader runs only host files).
    int (*program)(const dloc &dir, const dname &name, std::string *path);
    // Open files.
    int (*read)(hentry &h, uint8_t *buf, uint16_t count, uint16_t *done);
    int (*write)(hentry &h, const uint8_t *buf, uint16_t count, uint16_t *done);
    int (*seek)(hentry &h, int whence, int32_t offset, uint32_t *pos);
    int (*truncate)(hentry &h);    // the file ends at the handle's position
    // 0 only when everything written through the handle is on the medium.
    int (*close)(hentry &h);
    // 5701h, before the handle's time is set: what the back-end needs for close to give
    // the file that time (nullptr: nothing).
    int (*settime)(hentry &h);
};

extern const driveops fat_drive;     // drive_fat.cpp
extern const driveops folder_drive;  // drive_folder.cpp
extern const driveops host_drive;    // drive_host.cpp

// ---- the services' side (driveops.cpp) -----------------------------------------------------
// The back-end of a drive letter (0 = A:), or nullptr when nothing is mounted there.
const driveops *drive_backend(int d0);
// The directory part of a parsed path on its back-end: 0, 3 (path not found), 15 or a
// device error.
int drive_dir(const dpath &p, dloc *dir);
// The last component of a parsed path.
dname drive_name(const dpath &p);
// An error of the device under a drive (it has been through the critical-error path).
inline bool drive_deverr(int e) { return e >= DOSERR_WRITEPROT && e <= DOSERR_GENERAL; }
// lookup by listing the directory (FAT image and folder drives).
int list_lookup(const dloc &dir, const dname &name, dentry *e);

// ---- host files (hostdir.cpp, drive_host.cpp) ----------------------------------------------
// Host directory listing with DOS's view of names, sorted; confined to root and with "."
// and ".." first below it when root is not empty (folder drives).
int host_list(const std::string &dir, const std::string &root, std::vector<dentry> *out);
int host_stat(const std::string &path, dentry *e);        // attributes, size, time
// real is root or lies below it (both real paths).
bool host_inside(const std::string &real, const std::string &root);
// DOS date and time of a host time (local time, 1980..2107), and back.
void host_dostime(int64_t t, uint16_t *time, uint16_t *date);
int64_t host_fromdostime(uint16_t date, uint16_t time);
// list and enter of host directories (folder drives and host paths alike).
int hostdir_list(const dloc &dir, uint32_t from, const listfn &fn);
int hostdir_enter(dloc *dir, const dentry &sub);
int hostopen(const std::string &path, int flags, int perm, int *fd);  // 0 or a DOS error
int hostunlink(const std::string &path);     // 0 or a DOS error; never a mounted image
int hosterr(int e);                            // errno to a DOS error
// A host file opened in a DOS access mode into a handle entry of the host back-end.
int hostfile_open(const std::string &path, int mode, hentry *h);
// The handle operations of host files, which folder drives share.
int hostfile_read(hentry &h, uint8_t *buf, uint16_t count, uint16_t *done);
int hostfile_write(hentry &h, const uint8_t *buf, uint16_t count, uint16_t *done);
int hostfile_seek(hentry &h, int whence, int32_t offset, uint32_t *pos);
int hostfile_truncate(hentry &h);
int hostfile_close(hentry &h);
// A handle entry for a host stream the machine already has open (redirected fd 1, 2).
hentry hostfile_stream(int fd);

} // namespace vxf
