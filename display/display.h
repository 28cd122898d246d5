// The display: the sector view in its layouts, the number output routines, the status
// line, the drive statistics, the boot record and directory sectors as entries.
// Every routine writes through the console hooks; lines begin with a newline, so the
// last line stays open for the prompt.
#pragma once
#include <cstdint>

// ---- state of the view ----------------------------------------------------------------
extern int rangedelay;          // keyboard polls between two steps of the range display
extern uint16_t viewpos;        // where the next file-buffer dump or view (bufview) begins
// Start values of the view's state (start of a run, tests).
void displayreset();

// ---- sector view ---------------------------------------------------------------------
// The standard view of secbuf: status line, then the layout the settings choose.
void showsector();
// 16-byte lines from start until end bytes' worth of lines were shown, wrapping to 0
// after an empty line. Returns the offset after the last byte shown (0 at the end).
uint16_t dump16(const uint8_t *buf, uint16_t start, uint16_t len, uint16_t end, int radix);
// The full dump: 24 bytes a line, three groups of eight.
void dump24(const uint8_t *buf, uint16_t len, int radix);
// Running text from start; paged 1: 21 lines, a header and the next offset.
// Returns the offset after the last byte shown (0 at the end).
uint16_t showtext(const uint8_t *buf, uint16_t start, uint16_t len, int paged, int radix);
// The rest of a partial view (key CR).
void showrest();
// The continuous display: step sectors a step until a key stops it.
void showrange(int step);
// The range commands 'r', 'R' and Ctrl-R: echo words, then showrange.
void rangecmd(int key);
// The initialisation file page by page; header 1 writes the " ... File Contents:" line.
void showini(const char *path, int header);

// ---- number output (through cputc, upper-case digits) ---------------------------------
int putnum(uint16_t v, int radix);                   // digits written
int putlnum(uint32_t v, int radix);                  // digits written
int putnumz(uint16_t v, int width, int radix);       // zero-padded; digits of the value
int putlnumb(uint32_t v, int width, int radix);      // blank-padded; digits of the value

// ---- status line -----------------------------------------------------------------------
void statusline();              // starts with a newline, ends without one
void showowner(unsigned clust); // the file or directory owning a data-area cluster

// ---- drive statistics and boot record --------------------------------------------------
// bufsize: the file buffer's capacity, which the statistics show.
void showstats(const char *curdir, uint16_t bufsize);
void showboot(const uint8_t *buf);   // at least 36 bytes

// ---- directory sectors -----------------------------------------------------------------
enum { DIRENT_USED = 1, DIRENT_UNUSED = 0, DIRENT_GONE = -1 };
void showdir(const uint8_t *buf, uint16_t len);
// One entry's line from the name on, no newline; returns its state (DIRENT_...).
int direntline(const uint8_t *entry);
// The start cluster of an entry with its high word (offset 20): FAT32's.
uint32_t direntstart(const uint8_t *entry);
// The attribute letters of the entry line, in its order (the volume bit shows as "Vol").
struct attrletter {
    uint8_t bit;
    char letter;
};
enum { NATTRLETTERS = 5, ATTRPOS_DIR = 3 };   // ATTRPOS_DIR: the place of the D
extern const attrletter attrletters[NATTRLETTERS];
void doshelp();                 // Shift-F6: the entry layout
