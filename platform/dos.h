// DOS services of the virtual PC (INT 21h, 24h, 25h, 26h): one function per service.
// Functions that can fail return 0 on success or the DOS error number (what AX holds
// with the carry flag set); results come back through pointers. Drive numbers follow
// DOS: "0 = A:" where the service takes the default-less form, "1 = A:, 0 = default"
// where it takes the other; each declaration says which.
#pragma once
#include <cstdint>

#include "platform/doserr.h"               // the DOS error numbers (DOSERR_*)

// ---- console (02h, 08h, 0Bh, 0Ch) -------------------------------------------------------
void dos_putc(uint8_t ch);                 // 02h: to standard output (follows redirection)
int dos_getch();                           // 08h: key without echo; extended key: 0, then scan
                                           //      code. Ctrl-C here ends the program (exit 130).
// 0Bh: 1 when a key is waiting. A poll per sector or per byte is mostly a count: the
// keyboard says how many polls may answer "none" without a look (kbd_quiet).
extern int kbd_quiet;
int dos_kbhitlook();
inline int dos_kbhit() {
    if (kbd_quiet > 0) {
        kbd_quiet--;
        return 0;
    }
    return dos_kbhitlook();
}
void dos_flushkeys();                      // 0Ch: empties the type-ahead

// ---- drives (0Eh, 19h, 30h, 36h, 44h, 59h) ----------------------------------------------
int dos_setdrive(int drive);               // 0Eh: drive 0 = A:; returns the number of letters
int dos_getdrive();                        // 19h: default drive, 0 = A:
void dos_version(int *major, int *minor);  // 30h: 7.10 with a FAT32 drive mounted, else 6.22
// 36h: drive 0 = default, 1 = A:. Returns AX: sectors per cluster, or 0xFFFF for an
// invalid drive (or a critical error, after the handler ran).
// On a FAT32 drive the values are clipped to at most 2 GB (see 7303h).
uint16_t dos_freespace(int drive, uint16_t *avail, uint16_t *bytespersec, uint16_t *total);
// 7303h Get Extended Free Space: root is "C:\\" (or "" for the default drive). 0, or the
// DOS error. Sectors are counted in 32 bits (a count past 2^32 is not reached: no drive
// of ours has more sectors than that).
struct dosfreeext {
    uint32_t spc, bps, avail, total;           // clusters: free, all
    uint32_t availsecs, totalsecs;             // the same in sectors
    uint32_t availunits, totalunits;           // allocation units (clusters, uncompressed)
};
int dos_freespace_ext(const char *root, dosfreeext *out);
// 7302h Get Extended DPB: drive 0 = default, 1 = A:; buf of size bytes (at least 63)
// receives the record's length (WORD 3Dh) and the record. 0, or the DOS error (24 for a
// short buffer, 15 for a drive that is no image).
int dos_getextdpb(int drive, uint8_t *buf, uint16_t size);
int dos_ioctl_removable(int drive, int *removable);   // 4408h: drive 1 = A:; 1 removable
int dos_ioctl_remote(int drive, uint16_t *dx);        // 4409h: DX, bit 12 set for remote
// 440Dh CX=0860h: the 38-byte device parameter block (special-functions byte at 0, the
// device type at 1, attributes at 2, cylinders at 4, media type at 6, the BPB from 7).
int dos_ioctl_getparams(int drive, uint8_t *block);
// 440Dh CX=4860h: the 60-byte block of the same kind with FAT32's 53-byte BPB from 7 (its
// FAT32 fields 0 on a FAT12/16 drive).
int dos_ioctl_getparams32(int drive, uint8_t *block);
// What backs a drive, for the sign-on ("demo disk (in memory)", "image /x/y.img, read-only",
// "folder /home/u"): drive 0 = A:. 0, or DOSERR_DRIVE for a letter with nothing mounted.
int dos_drivename(int drive, char *buf, uint16_t size);
// The disk-image container a drive's disk lies in, by the name users know its kind by
// ("qcow2", "VHD", "VMDK", "VDI", "VHDX"): drive 0 = A:. 1 with the name in buf (size
// bytes), 0 for a raw image, a device, a folder or a letter with nothing mounted.
int dos_container(int drive, char *buf, uint16_t size);
struct doserror { uint16_t code; uint8_t errclass, action, locus; };
void dos_exterror(doserror *e);            // 59h: extended error of the last failed call

// ---- absolute disk access (25h, 26h) ----------------------------------------------------
// Classic form: drive 0 = A:, count sectors from a 16-bit sector number. Returns 0, or 1
// with *al the critical-error code (a drive of 32 MiB or more refuses this form: 7).
int dos_absread(int drive, uint16_t count, uint16_t sector, void *buf, uint8_t *al);
int dos_abswrite(int drive, uint16_t count, uint16_t sector, const void *buf, uint8_t *al);
// Large-partition form (CX = 0xFFFF): the 10-byte packet {uint32 sector, uint16 count,
// uint16 offset, uint16 segment}; the buffer is in the memory map.
int dos_absreadbig(int drive, const uint8_t *packet, uint8_t *al);
int dos_abswritebig(int drive, const uint8_t *packet, uint8_t *al);
// On a FAT32 drive both forms fail with 7, as DOS 7.1's do: a DOS 7.1 program uses
// 21h 7305h Extended Absolute Disk Read/Write (any image drive): drive 0 = default,
// 1 = A:; the same packet; flags as SI: ABSX_WRITE, and the kind of data written in
// ABSX_KIND. 0, or the DOS error (19 + the critical-error code for a failed transfer;
// no INT 24h), which 59h then describes.
enum { ABSX_WRITE = 0x0001, ABSX_KIND = 0x6000,
       ABSX_OTHER = 0x0000, ABSX_FAT = 0x2000, ABSX_DIR = 0x4000, ABSX_DATA = 0x6000 };
int dos_absdiskext(int drive, const uint8_t *packet, uint16_t flags);
// Sectors the medium of drive (0 = A:) really holds, of the drive's logical size: a boot
// record may claim more, and work that walks the whole drive ends here. 0 when no image
// is mounted on the letter.
uint32_t dos_mediumsectors(int drive);

// ---- critical errors (24h) ----------------------------------------------------------------
// DOS calls the handler on a device error inside a DOS call (not inside 25h/26h) with the
// device-error word (AH), the critical-error code (low byte of DI) and the device header.
// The DOS call then fails without a prompt, with extended error 19 + code.
typedef int (*harderr_fn)(uint16_t deverr, uint16_t errcode, void *devhdr);
void dos_setvect24(harderr_fn fn);
harderr_fn dos_getvect24();

// ---- directories (3Bh, 47h) ---------------------------------------------------------------
int dos_chdir(const char *path);           // 3Bh
int dos_getcwd(int drive, char *buf);      // 47h: drive 0 = default, 1 = A:; 64-byte buffer,
                                           //      no drive and no leading backslash

// ---- files (3Ch..43h) -------------------------------------------------------------------
enum { OPEN_READ = 0, OPEN_WRITE = 1, OPEN_RDWR = 2 };
enum { SEEK_FROMSTART = 0, SEEK_FROMCUR = 1, SEEK_FROMEND = 2 };
int dos_create(const char *path, uint16_t attr, int *handle);  // 3Ch
int dos_open(const char *path, int mode, int *handle);         // 3Dh
int dos_close(int handle);                                     // 3Eh
int dos_read(int handle, void *buf, uint16_t count, uint16_t *done);        // 3Fh
int dos_write(int handle, const void *buf, uint16_t count, uint16_t *done); // 40h
int dos_delete(const char *path);                              // 41h
int dos_seek(int handle, int whence, int32_t offset, uint32_t *pos);        // 42h
int dos_getattr(const char *path, uint16_t *attr);             // 4300h
int dos_mkdir(const char *path);                               // 39h
// 5701h: the date and time the file's directory entry (or host file) gets when the
// handle is closed, whatever was written before or after. On an image drive the handle
// must be open for writing (else DOSERR_ACCESS).
int dos_setftime(int handle, uint16_t date, uint16_t time);

// ---- long names (DOS 7.1: 7139h, 716Ch, 7143h) --------------------------------------------
// On folder drives and host paths. A long name is the host's own name, in UTF-8 (the
// machine has no code page between them); on a folder drive each component must be one
// host name (no byte below 20h, none of \ / : * ? " < > |, at most 255 bytes, else
// DOSERR_NOPATH), "." and ".." step between directories but never above the folder, and
// a link is followed only where it stays inside the folder. An image drive answers
// LFN_UNSUPPORTED (AX = 7100h, as a DOS without long names does).
enum { LFN_UNSUPPORTED = 0x7100 };
int dos_lfnmkdir(const char *path);                            // 7139h
// 716Ch: action as DX: LFN_OPEN and LFN_TRUNCATE say what happens to a file that is
// there (neither: DOSERR_EXISTS), LFN_CREATE that a missing one is made (else
// DOSERR_NOFILE). *took (CX): LFN_OPENED, LFN_CREATED or LFN_REPLACED.
enum { LFN_OPEN = 0x01, LFN_TRUNCATE = 0x02, LFN_CREATE = 0x10 };
enum { LFN_OPENED = 1, LFN_CREATED = 2, LFN_REPLACED = 3 };
int dos_lfnopen(const char *path, int mode, uint16_t attr, uint16_t action, int *handle, int *took);
int dos_lfngetattr(const char *path, uint16_t *attr);          // 7143h BL=00h
// 7143h BL=07h: the last write date and time of a file or directory.
int dos_lfnsettime(const char *path, uint16_t date, uint16_t time);
int dos_isatty(int handle);                                    // 4400h: 1 for the console

// ---- searches (1Ah/2Fh, 4Eh, 4Fh, 11h) ----------------------------------------------------
// Disk transfer area as DOS lays it out for 4Eh/4Fh (43 bytes): 21 reserved bytes of the
// search state, attribute at 21, time at 22, date at 24, size at 26, name (8.3, NUL) at 30.
enum { DTA_ATTR = 21, DTA_TIME = 22, DTA_DATE = 24, DTA_SIZE = 26, DTA_NAME = 30, DTA_LEN = 43 };
void dos_setdta(uint8_t *dta);             // 1Ah
uint8_t *dos_getdta();                     // 2Fh
int dos_findfirst(const char *pattern, uint16_t attr);   // 4Eh: into the DTA
int dos_findnext();                                      // 4Fh
// 11h with an extended FCB (0xFF, 5 reserved, attribute, drive, 11-byte name with '?'):
// the DTA receives the extended header, the drive byte and the 32-byte directory entry.
// Returns 0 when found, 0xFF when not (AL).
int dos_fcbfindfirst(const uint8_t *xfcb);

// ---- programs (4Bh, 4Ch) ------------------------------------------------------------------
// Runs a program as a child with the given arguments (argv-style, no shell string) and the
// program's environment; the terminal is handed over and taken back. 0 or a DOS error.
// args is the child's whole argument list with args[0] its name, ended by nullptr;
// nullptr (or an empty list) runs it with its path alone. A path without a separator
// is looked for along PATH.
int dos_exec(const char *path, const char *const *args);
int dos_childcode();                       // 4Dh: exit code of the last child (-1: none)
[[noreturn]] void dos_exit(int code);      // 4Ch: the terminal is given back, the log completed

// ---- environment ----------------------------------------------------------------------------
const char *dos_getenv(const char *name);  // nullptr when unset
int dos_putenv(const char *entry);         // "NAME=value" replaces NAME for child programs
const char *dos_progpath();                // the program's own path (VORBIX.EXE, see platform)
// The user's working directory (where the program was started, not a drive's current
// directory) as a path the file services take: its host path, or the alias "[cwd]"
// when that is too long for the program's path buffers; "" when it cannot be read.
const char *dos_workdir();

// ---- reports ----------------------------------------------------------------------------------
// A report the host command line asks for (--check, --owners, --find, --map): the program
// logs the DOS default drive, writes the report and ends without the command loop. While
// one is asked for, handles 1 and 2 are the host's standard output and error whatever
// they are (never the screen), and dos_isatty says whether each is a terminal.
enum { RPT_CHECK = 1, RPT_OWNERS = 2, RPT_FIND = 3, RPT_MAP = 4, RPT_LIST = 5, RPT_UNDELETE = 6 };
struct dosrange { uint64_t first, last; };  // both included
struct dosreport {
    int kind;                  // RPT_...
    int json;                  // --json: JSON Lines instead of tab-separated lines
    int nocase;                // --ignore-case (find)
    const char *text;          // --find TEXT as typed: its escapes are the program's
    const dosrange *ranges;    // --owners: sectors of the drive, or byte positions of a
    uint32_t nranges;          // ddrescue map when inbytes is set, in the order given
    int inbytes;
    uint64_t origin;           // byte position of the drive's first sector in what the map
                               // describes (the partition's offset in its disk)
    const char *partname;      // the drive is a partition: which one, of what disk
                               // ("partition 5 of disk.img"), else nullptr
    const char *mapfile;       // --map FILE: a host path for the SVG, or nullptr
    int maptext;               // --map-text: the map as text on standard output
    const char *path;          // --list PATH: a directory of the drive, or nullptr (the root)
    // --undelete PATH (repeatable), or --undelete-all (npaths 0); --to DIR is a folder
    // drive mounted for the run, on letter todrive (0 = A:): DIR itself, or when DIR is
    // still to be made, its parent and tosub the name to make it with (else nullptr);
    // todir is DIR as given.
    const char *const *paths;
    uint32_t npaths;
    int todrive;
    const char *tosub;
    const char *todir;
    char firstchar;            // --first-char C: a deleted short name's lost first
                               // character, or 0 ('_' stays)
    int force;                 // --force: a file already in DIR is replaced
};
const dosreport *dos_report();             // nullptr when no report is asked for
