// Building and changing FAT12/FAT16 file systems held in a byte buffer: formatting,
// directories, files (optionally on clusters the caller chooses), deletion, the volume
// label. Paths use backslashes and 8.3 names; all FAT copies are kept equal.
#pragma once
#include <cstdint>
#include <cstddef>
#include <vector>

struct fatlayout {
    uint16_t secsize = 512;
    uint8_t spc = 1;               // sectors per cluster
    uint16_t res = 1;              // reserved sectors
    uint8_t nfats = 2;
    uint16_t rootents = 224;
    uint32_t nsectors = 2880;
    uint16_t fatsecs = 9;
    uint16_t spt = 18, heads = 2;
    uint8_t media = 0xF0;
    uint32_t hidden = 0;
};

struct fatvol {
    uint8_t *img = nullptr;
    size_t size = 0;
    fatlayout l;
    uint32_t rootsec = 0, datasec = 0, clusters = 0;   // clusters: count, numbered from 2
    int fatbits = 12;
    uint32_t nextfree = 2;         // where the allocator looks first
};

struct fbtime { uint16_t date, time; };   // DOS packed date and time
fbtime fb_time(int year, int month, int day, int hour, int min, int sec);

// Error results of the builder.
enum { FB_OK = 0, FB_FULL = 1, FB_NOTFOUND = 2, FB_EXISTS = 3, FB_BADNAME = 4, FB_BADFS = 5 };

// Formats img (resized to the layout) with a boot record that jumps over the BPB to a
// small loader that says the disk is not bootable. label may be null.
int fb_format(std::vector<uint8_t> &img, const fatlayout &l, const char *oem, const char *label,
              uint32_t serial, fatvol *v);
// Attaches to a file system already in a buffer (from its boot record).
int fb_open(uint8_t *img, size_t size, fatvol *v);

uint32_t fb_getfat(const fatvol &v, uint32_t c);
void fb_setfat(fatvol &v, uint32_t c, uint32_t value);     // in every FAT copy
uint32_t fb_alloc(fatvol &v);                               // a free cluster, 0 when full
uint8_t *fb_cluster(const fatvol &v, uint32_t c);           // first byte of cluster c

int fb_label(fatvol &v, const char *label, fbtime t);       // the root's volume entry
int fb_mkdir(fatvol &v, const char *path, fbtime t);
// Writes a new file. clusters, when given, lists the clusters to use in order (there must
// be enough for len); otherwise the allocator chooses.
int fb_writefile(fatvol &v, const char *path, const void *data, uint32_t len, fbtime t,
                 const uint32_t *clusters = nullptr, uint8_t attr = 0x20);
// Deletes a file as DOS does: the first name byte becomes E5h, the chain is freed, the
// data stays where it was.
int fb_delete(fatvol &v, const char *path);
