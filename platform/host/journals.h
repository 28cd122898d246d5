// The journals kept in the user's state directory: one a session that writes, named by
// the session's start time and its image. Where they live, the name of a new one, the
// pruning at start-up, the table of them (--journals) and the choice of the one to undo
// for an image (--undo IMAGE).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum { JSTATE_OPEN, JSTATE_COMPLETE, JSTATE_UNDONE };

struct keptjournal {
    std::string path, name;
    std::string started;           // "2027-01-02T05:12:22Z", from the name
    int64_t when = 0;              // the same in seconds since 1970
    uint64_t size = 0;
    uint64_t sectors = 0;          // sector records in the whole journal
    std::vector<std::string> images;
    int state = JSTATE_COMPLETE;
};

// $XDG_STATE_HOME/vorbix/journal, else ~/.local/state/vorbix/journal; "" when neither
// can be found.
std::string journals_dir();
// A new journal's path in dir: the start time (UTC), the process, the image's name.
std::string journals_newname(const std::string &dir, const std::string &image, int64_t now);
// Every journal in dir, newest first; with load, their contents are read for the images,
// the sectors and the state (a journal that a running session holds is open).
std::vector<keptjournal> journals_list(const std::string &dir, bool load);
// Deletes the journals beyond the newest JOURNALS_KEEP or JOURNALS_BYTES (whichever is
// reached first), oldest first, but none that is not undone and younger than a day.
// Returns how many were deleted.
extern const unsigned JOURNALS_KEEP;
extern const uint64_t JOURNALS_BYTES;
int journals_prune(const std::string &dir, int64_t now);

// --journals [IMAGE]: the table on out (TSV or JSON Lines); 0, or 2 when the directory
// cannot be read.
int journals_show(const char *image, bool json, FILE *out, FILE *err);
// --undo IMAGE: the newest complete journal of the image undone; a list and
// EXIT_BADARGS when two are equally new.
int journals_undoimage(const char *image, FILE *out, FILE *err);
