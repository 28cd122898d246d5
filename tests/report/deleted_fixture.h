// The images of the deleted-file reports: made by mkfs.fat and mtools, with long names
// (some outside code page 437), a contiguous and a fragmented deleted file, a deleted
// directory with its files, and a deleted file whose clusters were partly taken since.
#pragma once
#include "fixture.h"
#include <string>

namespace rtest {

// K is the cluster size in bytes; every file's bytes differ from every other's. In the
// order the clusters are taken (mtools takes the lowest free one):
//   \Docs\Kept file.txt           allocated
//   \Docs\Partly gone.bin 3 clusters  deleted; then Z.TMP takes its first cluster and
//                                 New since.bin (written later) its next two; Z.TMP
//                                 is deleted last, so the first cluster is free again
//   \Contiguous one.bin 3 clusters deleted
//   \Old Folder\ with two files    deleted with what it holds
//   \HOLE.DAT, \STAY.DAT           HOLE deleted: Fragmented file.bin (written after
//                                 STAY) fills its cluster and goes on after STAY; it is
//                                 deleted too, so HOLE's cluster is free again
// A deleted entry's place in the root is taken by the next new one: the one deleted
// before files are added lies in \Docs, where none are.
inline const char *const deletedtree =
    "cd \"$W\"; K=$K; mk() { seq $2 999999 | head -c $1 > \"$3\"; touch -d \"$4\" \"$3\"; };"
    "mk 700 1 kept '2020-02-02 10:00:00'; mk $((3*K-100)) 2 partly '2022-06-01 12:00:00';"
    "mk 50 3 z '2022-07-01 00:00:00'; mk $((2*K)) 4 new '2023-01-01 08:30:00';"
    "mk $((3*K)) 5 cont '2022-03-03 03:03:04'; mk 300 6 inner '2021-05-05 05:05:06';"
    "mk $((K+7)) 7 omega '2021-05-06 07:08:10'; mk 90 8 hole '2020-01-01 01:01:02';"
    "mk 80 9 stay '2021-01-01 00:00:00'; mk $((2*K+9)) 10 frag '2024-01-01 12:00:00';"
    "mmd -i \"$I\" ::Docs; mcopy -m -i \"$I\" kept '::Docs/Kept file.txt';"
    "mcopy -m -i \"$I\" partly '::Docs/Partly gone.bin'; mcopy -m -i \"$I\" cont '::Contiguous one.bin';"
    "mmd -i \"$I\" '::Old Folder'; mcopy -m -i \"$I\" inner '::Old Folder/inner one.txt';"
    "mcopy -m -i \"$I\" omega '::Old Folder/Ωmega 日本.txt';"
    "mcopy -m -i \"$I\" hole ::HOLE.DAT; mcopy -m -i \"$I\" stay ::STAY.DAT;"
    "mdel -i \"$I\" '::Docs/Partly gone.bin'; mcopy -m -i \"$I\" z ::Z.TMP; mcopy -m -i \"$I\" new '::New since.bin';"
    "mdel -i \"$I\" ::HOLE.DAT; mcopy -m -i \"$I\" frag '::Fragmented file.bin';"
    "mdel -i \"$I\" '::Fragmented file.bin'; mdel -i \"$I\" '::Contiguous one.bin';"
    "mdeltree -i \"$I\" '::Old Folder'; mdel -i \"$I\" ::Z.TMP";

struct deletedimage {
    const char *what, *mkfs;
    uint64_t bytes;
    int clusterbytes;
};
inline const deletedimage deletedimages[] = {
    {"FAT12 floppy", "", 1474560, 512},
    {"FAT16", "-F 16 -s 4", 16u << 20, 2048},
};

// FAT32: mtools takes the cluster after the last one it took (FSInfo's next-free hint);
// with the hint made unknown before each copy it takes the lowest free one, and the tree
// above lies as it says.
inline const deletedimage deleted32 = {"FAT32", "-F 32", 64u << 20, 512};

inline std::string deletedimg(const std::string &dir, const deletedimage &d)
{
    std::string img = vxmkfat(dir, "d.img", d.bytes, d.mkfs), tree = deletedtree;
    std::string hint;
    if (std::string(d.mkfs).find("-F 32") != std::string::npos) {
        hint = "hint() { printf '\\377\\377\\377\\377' | dd of=\"$I\" bs=1 conv=notrunc 2>/dev/null "
               "seek=$(( $(od -An -tu2 -j48 -N2 \"$I\") * 512 + 492 )); }; ";
        for (size_t at = tree.find("mcopy -m"); at != std::string::npos; at = tree.find("mcopy -m", at + 16))
            tree.insert(at, "hint; ");
    }
    itest::mt(img, "W='" + dir + "'; K=" + std::to_string(d.clusterbytes) + "; " + hint + tree);
    return img;
}

}  // namespace rtest
