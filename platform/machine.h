// Host side of the virtual PC: what the entry and the tests use to build a machine.
// The program above the platform never includes this header.
#pragma once
#include <cstdint>
#include <cstddef>
#include <cstdio>

// The program's entry (main/), called by the platform's entry with the arguments left
// after the host options were taken out; argv[0] is the program's path.
int vxmain(int argc, char **argv);

// Host options (the command line contract). Filled by host_parseargs.
struct hostopts {
    int headless = 0;                      // --headless
    const char *screenlog = nullptr;       // --screen-log FILE, "-" for standard output
    const char *keys = nullptr;            // --keys TEXT
    const char *keysfile = nullptr;        // --keys-file FILE
    int keysfilefirst = 0;                 // --keys-file came before --keys: typed first
    uint32_t memorykb = 640;               // --memory KB
    int nofolder = 0;                      // --no-folder
    int folderset = 0;                     // a --folder was given
    const char *journal = nullptr;         // --journal FILE: every sector write journaled
    int nojournal = 0;                     // --no-journal
    int journaldefault = 0;                // journal is a new one in the state directory
};

#include "platform/exitcodes.h"
#include "platform/bios/bioshost.h"
#include "platform/dos/mount.h"

// ---- BIOS half (screen, keyboard, terminal, memory) --------------------------------------
// Sets up the memory map with the given conventional memory, the screen (headless or on
// the terminal) and the screen log. Returns 0, or 1 with a message in err.
int bios_start(const hostopts *o, char *err, size_t errlen);
// Parses the whole host command line, mounts what it names, and leaves the VORBIX options
// in rest (rest[0] = the program path). Returns 0; on a bad argument prints one line on
// standard error and returns EXIT_BADARGS; --help/--version print and return -1.
// --undo FILE is done here: -1 when everything went well, else its exit code (1, 2).
int host_parseargs(int argc, char **argv, hostopts *o, char **rest, int *nrest);
// Puts back every sector that the journal recorded since its last undo, newest first;
// reports on out, messages on err. 0 done (or nothing to do), 1 a sector changed since
// it was written (nothing is put back then), 2 an image or the journal failed,
// EXIT_BADARGS when the file is not a journal.
int host_undo(const char *journal, FILE *out, FILE *err);
// The same for the records from byte from of the journal on (one session's own); the
// journal is then not marked.
int host_undosince(const char *journal, uint64_t from, FILE *out, FILE *err);
