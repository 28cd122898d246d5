// Building and changing FAT12/FAT16 file systems held in a byte buffer: formatting,
// directories, files (optionally on clusters the caller chooses), deletion, the volume
// label. Everything but the boot record is done by the FAT driver on a memory disk.
// Paths use backslashes and 8.3 names; all FAT copies are kept equal.
#pragma once
#include <cstdint>
#include <cstddef>
#include <vector>

#include "platform/fatfs/ffvol.h"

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
    // FAT32 when fatsecs32 is not 0 (fatsecs and rootents 0 then): the FAT's size, the
    // root's cluster, the FSInfo sector and the backup boot sector (FSInfo's copy after it).
    uint32_t fatsecs32 = 0, rootclus = 2;
    uint16_t fsinfo = 1, bkboot = 6;
};

// A file system being built in a byte buffer: its layout and what the boot record gives.
struct fbvol {
    uint8_t *img = nullptr;
    size_t size = 0;
    fatlayout l;
    uint32_t rootsec = 0, datasec = 0, clusters = 0;   // clusters: count, numbered from 2
    int fatbits = 12;
    uint32_t nextfree = 2;         // where the allocator looks first
};

using fbtime = dostime;
fbtime fb_time(int year, int month, int day, int hour, int min, int sec);

// Every fb_ call returns FE_OK or the driver's error (fferr.h): FE_NOPATH for a missing
// directory or a name that is no 8.3 name, FE_NOFILE for a file to delete that is not
// there, FE_EXISTS for a name that is taken, FE_FULL when the clusters are not there,
// FE_BADBOOT for a layout the driver cannot use, FE_DATA for a damaged file system.

// Formats img (resized to the layout) with a boot record that jumps over the BPB to a
// small loader that says the disk is not bootable. label may be null.
int fb_format(std::vector<uint8_t> &img, const fatlayout &l, const char *oem, const char *label,
              uint32_t serial, fbvol *v);

int fb_label(fbvol &v, const char *label, fbtime t);       // the root's volume entry
int fb_mkdir(fbvol &v, const char *path, fbtime t);
// Writes a new file. clusters, when given, lists the clusters to use in order (there must
// be enough for len, all free); otherwise the allocator chooses.
int fb_writefile(fbvol &v, const char *path, const void *data, uint32_t len, fbtime t,
                 const uint32_t *clusters = nullptr, uint8_t attr = 0x20);
// Deletes a file as DOS does: the first name byte becomes E5h, the chain is freed, the
// data stays where it was.
int fb_delete(fbvol &v, const char *path);
