// The decoded boot record of a 1.44 MB floppy as mkfs.fat writes it (OEM "mkfs.fat").
#pragma once

// Holds the screen text expected for that boot sector, with its numbers in hex: 0B40 is 2880
// sectors, 00E0 is 224 root entries. The leading newline ends the prompt's line, and the session
// test passes the tabs through untab before comparing.
inline const char *const floppybootshown =
    "\nJMP SHORT 003C\n"
    "OEM name:\t\t\t6D6B66732E666174\n"
    "bytes per sector:                    0200\n"
    "sectors per allocation unit:         01\n"
    "reserved sectors:                    0001\n"
    "number of FATs:                      02\n"
    "number of root dir entries:          00E0\n"
    "number of sectors in logical image:  0B40\n"
    "media descriptor:                    F0\n"
    "number of FAT sectors:               0009\n"
    "sectors per track:                   0012\n"
    "number of heads:                     0002\n"
    "number of hidden sectors:            0000\n"
    "high order number of hidden sectors: 0000\n"
    "number of logical sectors:           00000000\n";
