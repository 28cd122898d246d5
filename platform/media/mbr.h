// Partition tables of disk images and devices: the MBR's four primary entries, the
// logical partitions along the extended partition's chain, and GPT entries.
#pragma once
#include <cstdint>
#include <cstddef>
#include <vector>

struct mbrpart { uint8_t type; uint32_t first, count; };   // in 512-byte sectors

// Reads entry n (1..4) of the table in the 512-byte sector mbr. 0, or 1 with the reason.
int mbr_entry(const uint8_t *mbr, int n, mbrpart *p, char *err, size_t errlen);

struct partent {
    int num;                       // 1..4 primary, 5.. logical (chain order), GPT: its index
    int logical;
    uint8_t type;                  // the MBR type byte (0 for GPT)
    int fattype;                   // the type says FAT12/16 (GPT: basic data, FAT or NTFS)
    int fat32type;                 // the type says FAT32
    uint32_t first, count;         // in 512-byte sectors
};

// The chain of logical partitions is followed this far at most.
constexpr int PART_MAXLOGICAL = 128;

// Every partition of the disk in fd (size bytes): the MBR's primary ones without the
// extended one, then the logical ones in chain order; or the GPT's entries. Empty entries
// are left out. 0, or 1 with the reason (a chain that loops, a GPT that cannot be read).
int part_list(int fd, uint64_t size, int gpt, std::vector<partent> *out, char *err, size_t errlen);
