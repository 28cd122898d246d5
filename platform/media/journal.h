// The write journal. Before a sector of an image drive is written, its old bytes go into
// the journal file together with the image's path, where the sector lies, and checksums
// of the old and of the new bytes; the journal is synced before the write goes out. So
// after any end of the program, a crash or a kill included, every write that reached the
// medium is in the journal, and the undo can put each sector back once it has checked
// that the sector still holds what was written.
//
// The file: an 8-byte signature, then records, all fields little-endian:
//   offset width
//   0      4     kind: "SECT" (a sector before a write), "FILE" (which file an image path
//                names), "UBEG" (an undo began writing) or "UNDO" (an undo was done)
//   4      4     length of the whole record in bytes, its checksum included
//   8      8     byte offset of the sector in the image file
//   16     4     the sector's number in its drive
//   20     4     sector size in bytes (0 in an UNDO record)
//   24     4     CRC-32 of the old bytes
//   28     4     CRC-32 of the bytes written
//   32     2     length of the path
//   34     2     0
//   36     ...   the path, then the old bytes
//   end-4  4     CRC-32 of the record before it
// A FILE record comes before the first SECT record of its image in each session: the
// offset field holds the file's inode, the two checksum fields its device (low, high),
// so that an undo can tell the file written from another one put at the same path.
// A record cut short at the end of the file is a write that never went out (the record
// was being appended when the program ended): the undo leaves it alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/criterr.h"

constexpr char JOURNAL_SIGNATURE[9] = "VXJRNL01";
constexpr size_t JOURNAL_HEAD = 36;        // record bytes before the path
constexpr uint32_t JOURNAL_MAXSECTOR = 65536, JOURNAL_MAXPATH = 4096;

uint32_t crc32(const void *p, size_t n, uint32_t crc = 0);

// ---- recording -----------------------------------------------------------------------
// 0 when a journal can be kept in path: a file that is empty or already a journal, or a
// new file in a directory that can be written; else 1 with the reason. Opens nothing
// for writing.
int journal_check(const char *path, char *err, size_t errlen);
// Journals the writes from now on into path (nullptr: none). The file is opened at the
// first write; with makedir its missing directories are made then, for the user alone.
void journal_use(const char *path, bool makedir = false);
int journal_active();
// One record for each of the count sectors of a write, appended and synced before the
// write goes out. MEDIA_OK, or MEDIA_GENERAL when the journal cannot be written: then
// the write must not go out, since it could not be undone.
// fd is the image's open file, whose device and inode the journal names.
int journal_add(const char *image, int fd, uint64_t offset, uint32_t sector, uint32_t secsize,
                uint32_t count, const void *old, const void *now);
void journal_reset();                      // closes the journal and forgets it

// ---- reading back (the undo) -----------------------------------------------------------
struct jsector {
    std::string path;              // the image or device
    uint64_t offset = 0;           // the sector's byte offset in the file
    uint32_t sector = 0, secsize = 0;
    uint32_t oldsum = 0, newsum = 0;
    std::vector<uint8_t> old;
};

struct jfile {                     // the file an image path named when it was written
    std::string path;
    uint64_t dev = 0, ino = 0;
};

struct jcontents {
    std::vector<jsector> recs;     // the sector records after the last undo, in order
    std::vector<jfile> files;      // the FILE records after the last undo
    int undos = 0;                 // undo records seen
    bool begun = false;            // an undo began writing after the last records
    uint64_t torn = 0;             // bytes of a record cut short at the end, left alone
    uint64_t written = 0;          // sector records in the whole journal
    std::vector<std::string> images;   // every image path the journal names, first first
};

// 0 read; 1 not a journal or not readable (the reason in err); 2 damaged (a record in
// the middle that does not add up, with where in err).
// With from, the records before that byte of the file are left out (a session's own
// records, when it began to append at from).
int journal_load(const char *path, jcontents *out, char *err, size_t errlen, uint64_t from = 0);
// Appends an UNDO record and syncs it: the sector records before it are done with.
// MEDIA_OK, or MEDIA_GENERAL.
int journal_markundone(const char *path);
// 1 when the journal ends in an UNDO record (read from its end alone), else 0.
int journal_undone(const char *path);
// Appends a UBEG record and syncs it: an undo has checked every sector and begins to
// write. MEDIA_OK, or MEDIA_GENERAL.
int journal_markbegun(const char *path);
