// The reports: what the host command line's report options run instead of the command
// loop. Each logs the default drive, surveys it, writes its records and returns the exit
// code: 0 nothing found, 1 something found, 2 the drive (or the output) failed.
#pragma once
#include <cstdint>

struct dosreport;

enum { RPT_NOTHING = 0, RPT_FOUND = 1, RPT_FAILED = 2 };
// The request cannot be meant for this drive (the command line's exit code).
enum { RPT_BADLIST = 64 };
// --undelete: every file came back whole (0), some did not (1).
enum { RPT_WHOLE = 0, RPT_SOME = 1 };

// The whole run of one report, on a program just reset (programreset, as every run starts).
int report(const dosreport *r);

// Sectors a report walks: the drive's, but no more than its medium holds (a boot record
// may claim billions); set by report before the report runs.
extern uint32_t rptsectors;

int checkreport(int json);                      // --check (check.cpp)
int ownersreport(const dosreport *r);           // --owners (owners.cpp)
int findreport(const dosreport *r);             // --find (findall.cpp)
int mapreport(const dosreport *r);              // --map, --map-text (map.cpp)
int listreport(const dosreport *r);             // --list (list.cpp)
int undeletereport(const dosreport *r);         // --undelete, --undelete-all (undelete.cpp)

// The owner of a cluster as the reports name it: its path, or "free", "bad", "lost", or,
// once goneowners has run, "deleted " and the path of a deleted file whose data the free
// cluster most likely holds.
// By long paths, and by short ones; each valid until its next call.
const char *ownertext(uint32_t c);
const char *ownershort(uint32_t c);
// The region of a sector: "BOOT", "FAT 1", "FAT 2", ..., "ROOT", "data", or "unused"
// for the sectors after the last whole cluster; into buf (12 bytes at least).
const char *regionof(uint32_t s, char *buf);
// The drive is a partition of a whole disk, and where it begins there in bytes.
int onpartition();
uint64_t diskorigin();
// outstart for a report whose places have a byte on the disk: on a partition, the
// "diskbyte" column goes after column after, and a header line says which partition the
// drive is (not in JSON).
void reportstart(const char *const *cols, int n, int after, int json);
// The text of a diskio error code.
const char *diskmsgtext(int code);
