// The host options as tables: one row an option (its name, what value it takes, whether
// a second one is refused, its --help text) and the function that takes it. The parser,
// the "given twice" refusals and --help all come from the rows; adding an option is a row
// and its function. Parsing fills a hostcmd; mounting what it names is a step of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct hostopts;

// What an option takes after its name, as "--x=VALUE" or as the next argument.
enum {
    OPT_FLAG,      // nothing: "--x=..." is refused
    OPT_TEXT,      // any text (the next argument even when it begins with --)
    OPT_FILE,      // a file name: not empty, and not an option when it is the next argument
    OPT_VALUE,     // a value, not an option when it is the next argument (write --x=VALUE)
    OPT_OPTIONAL,  // a value or none: the next argument when it is not an option
    OPT_MAYBE,     // a value only as --x=VALUE; alone, none (val null): the next
                   // argument is an image, never the value
};

// How the refusals after the value is taken name the argument.
enum {
    SHOW_SPACED,   // "--x VALUE", however it was written
    SHOW_TOKEN,    // the argument as written ("--x" alone when the value came next)
    SHOW_GIVEN,    // "--x=VALUE" as written, or "--x VALUE" from two arguments
};

struct optgiven {                    // one option as the command line gives it
    std::string name;              // up to the first '='
    const char *token;             // the argument as written
    const char *val;               // the value (into argv, so it lasts), null for a flag
                                   // and for an OPT_OPTIONAL given none
    bool hasval;                   // written as --x=VALUE
    std::string shown;             // how refusals name it
};

struct hostreq {                   // one drive to mount, in command-line order
    int kind;                      // DRV_IMAGE or DRV_FOLDER
    int letter;                    // 0 = A:, -1: the next free one
    int floppysize;                // a positional image of a floppy size
    std::string path, opts, arg;   // arg: the argument, for messages
    int from = -1;                 // letter == -1: the first letter to try (-1: by size)
    std::string partline;          // a partition of a whole disk: its start-up line
    std::vector<std::string> skipped;  // after it: the disk's partitions left out
};

struct patchreq {                  // one --patch: bytes for a sector of the first image drive
    std::string arg;               // as given, for messages
    uint32_t sector = 0, offset = 0;
    std::vector<uint8_t> bytes;
};

struct hostcmd {                   // the command line as parsed, before anything is opened
    int argc = 0;
    char **argv = nullptr;
    hostopts *o = nullptr;
    char **rest = nullptr;         // the VORBIX options, rest[0] the program path
    int *nrest = nullptr;
    std::vector<hostreq> reqs;
    std::vector<std::string> cds;  // --cd X:\PATH, done once everything is mounted
    bool used[26] = {};            // letters given by --drive and --folder (then assigned)
    bool cdset[26] = {};
    std::vector<patchreq> patches;
    bool systemarea = false;       // --system-area: a patch may write the boot record and FATs
};

// The patches, once the drives are mounted: -1 all written (exit 0), else the exit code
// after saying why (EXIT_BADARGS: nothing was written).
int host_patch(hostcmd &c);
int takepatch(hostcmd &c, const optgiven &a);      // the rows' functions (patch.cpp)
int takesystemarea(hostcmd &c, const optgiven &a);

struct optrow {
    const char *name;              // "--drive"
    int kind;                      // OPT_*
    int once;                      // a second one is refused as "given twice"
    int show;                      // SHOW_*
    const char *missing;           // the refusal when the value is missing (or empty, OPT_FILE)
    const char *form;              // the value as --help shows it ("X:=PATH[,OPT]")
    const char *help;              // the --help text; '\n' goes on in the text column
    // 0 when taken; else the exit code, after saying why (-1: done, exit 0)
    int (*take)(hostcmd &c, const optgiven &a);
};

// The tables: the host options (optable.cpp) and the reports (reportargs.cpp).
extern const optrow host_rows[];
extern const size_t nhost_rows;
extern const optrow report_rows[];
extern const size_t nreport_rows;

// One line on standard error naming the argument and why; returns EXIT_BADARGS.
int host_refuse(const std::string &arg, const std::string &why);
// The whole --help text, from the tables.
std::string host_help();
// Takes the command line apart (options by the tables, images by position) and checks each
// argument; nothing is opened for writing. 0, or the exit code after saying why.
int host_parse(int argc, char **argv, hostcmd &c);
// Whole disks given without part=: each request for one becomes a request for each of its
// FAT partitions, in the order DOS gives them letters. 0, or the exit code after saying why.
int host_wholedisks(hostcmd &c);
// Checks what is to be mounted, mounts it, and hands the reports their request. 0, or the
// exit code after saying why (nothing stays mounted then).
int host_mountall(hostcmd &c);
