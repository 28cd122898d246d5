// The DOS half as the host sets it up: mounting drives.
#pragma once
#include <cstddef>
#include <cstdint>

// Mounts drives. letter is 'A'..'Z'. Each returns 0, or 1 with a message in err.
// opts is the text after the first comma of --drive (may be empty or null).
int drive_mount(char letter, const char *path, const char *opts, char *err, size_t errlen);
int drive_mount_folder(char letter, const char *dir, char *err, size_t errlen);
int drive_mount_demo(char letter, char *err, size_t errlen);
// A disk held in memory: a copy of len bytes, laid out as an image file of those bytes
// would be (opts as for an image; part= is refused). Writes change the copy only.
int drive_mount_memory(char letter, const void *bytes, size_t len, const char *opts,
                       char *err, size_t errlen);
int drive_writeout(char letter, const char *path);   // a drive's bytes to a host file (tests)
// What the bytes [off, off + size) of fd hold, as identify() tells, with FAT32 only where
// the FAT driver's boot-record decoder agrees (it asks for the FAT32 fields as well).
struct diskid;
int drive_identify(int fd, uint64_t off, uint64_t size, int whole, diskid *id);
void dos_reset();                          // unmounts everything, resets DOS state (tests)

