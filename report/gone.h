// What is left of deleted entries, for the reports that list, show and recover them.
#pragma once
#include <cstddef>
#include <cstdint>

// The state of a record's data.
enum {
    ST_ALLOCATED,               // a live entry
    ST_RECOVERABLE,             // deleted, and its clusters are all free
    ST_PARTLY,                  // deleted, and some of them are taken since (by a file
                                // written later), or the drive ends before its size
    ST_OVERWRITTEN,             // deleted, and its first cluster is taken
};
int recstate(uint32_t rec);
// The same, calling each on the clusters a deleted record's data most likely holds, in
// order (none when it is overwritten).
int gonewalk(uint32_t rec, void (*each)(uint32_t c, void *ctx), void *ctx);
const char *statename(int state);
// The clusters a deleted record's data needs (a directory's: its first one).
uint32_t gonecount(uint32_t rec);

// sv.gone: for every free cluster, the deleted record whose data most likely lies there
// (of two, the one whose entry lies first on the disk). 0 when memory ran short (then
// no cluster has one).
int goneowners();

// 1 when record rec lies somewhere below directory record top (0: the root, below which
// every record lies).
int recunder(uint32_t rec, uint32_t top);

// "2024-05-01 12:34:56" of a date and time word.
void dostimetext(uint16_t date, uint16_t time, char *buf, size_t size);

// The record a path names ("\\" or "" the root; a backslash or '/' between names, each the
// long or the short name, ASCII letters of either case): 1 when found. dirsonly: a
// directory only.
int pathrec(const char *path, uint32_t *rec, int dirsonly);
