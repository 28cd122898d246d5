// The pending error: recorded where a failure happens, printed by the command loop.
#pragma once
#include <cstdint>

enum { DETAILLEN = 41 };        // 40 characters and the NUL

struct errrecord {
    int code;                   // -1: none pending
    const char *label;          // module: "diskio", "harderr", "files", "fileio", "alloc"
    const char *name;           // operation within the module
    const char *message;        // the text, or null
    char detail[DETAILLEN];     // first detail (errdetail)
    char detail2[DETAILLEN];    // second detail (errdetail2)
    int hasdetail, hasdetail2;
};

extern errrecord lasterr;

// Message tables, byte for byte what the user sees.
enum { NDISKMSGS = 20, NHARDMSGS = 13, NERRMSGS = 10 };
extern const char *const disklabel;             // "diskio"
extern const char *const diskmsgs[NDISKMSGS];   // diskio error codes 0..19
extern const char *const hardmsgs[NHARDMSGS];   // critical-error codes 0..12
extern const char *const errmsgs[NERRMSGS];     // general errors 0..9

// diskio error codes, indexes of diskmsgs: 0..15 are the critical-error codes that
// absolute disk access returns, 16..19 our own.
enum {
    DE_WRITEPROT = 0, DE_NOTREADY = 2, DE_UNKNOWNCMD = 3,
    DE_BADMEDIA = 7,            // also: a geometry the layout cannot be derived from
    DE_GENERAL = 12,
    DE_BADBOOT = 16, DE_NETWORK = 17, DE_BOUNDS = 18, DE_NOMEM = 19,
};

// General error codes, indexes of errmsgs (the file index, the tracked allocator,
// fatalerr).
enum {
    ERR_DOS3 = 0, ERR_NOMEM = 1, ERR_FATPHASE = 2, ERR_BADCLUST = 3, ERR_BADSTART = 4,
    ERR_MANYFILES = 5, ERR_ZEROSIZE = 6, ERR_FREENULL = 7, ERR_ALLOC = 8, ERR_CORRUPT = 9,
};

// Exit codes of the program's own stops; fatalerr ends with its errmsgs code, so
// EXIT_NOMEM is ERR_NOMEM.
enum { EXIT_OK = 0, EXIT_NOMEM = ERR_NOMEM, EXIT_NOLOG = 2, EXIT_REALLOC = 3 };

// Records a diskio error (message from diskmsgs, or "DOS error code: " and "%02Xh").
// Sets ioerror. Returns the code, or 10 for code 0.
int diskerror(int code);

// Sets code, label, name and message (errmsgs[code] when msg is null); details stay.
void seterr(const char *msg, const char *label, int code, const char *name);
void seterrcode(int code);
// Formats a detail (cut at 40 characters) and marks it present.
void errdetail(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void errdetail2(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Sets the pending error to none (code -1, nothing recorded).
void noerror();

// Prints the pending error (label and name when showlabel is set) and clears it;
// "no error error" when none is pending.
void showerr(int showlabel);

// Prints errmsgs[code] and ends the program with that exit code.
[[noreturn]] void fatalerr(int code);

// The critical-error handler (installed through the INT 24h vector at start): records
// hardmsgs[errcode] as the pending error and lets the DOS call fail.
int harderr(uint16_t deverr, uint16_t errcode, void *devhdr);
// Installs harderr as the critical-error handler.
void installharderr();
