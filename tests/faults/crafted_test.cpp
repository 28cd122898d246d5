// A table of crafted images: each a mkfs.fat image and the bytes that break it, named for
// its fault, with what VORBIX must say about it. Every row logs the image, builds the
// file index, shows the first sector of each region in every view, lists, finds, gets,
// puts and logs the drive again, in a headless session of the sanitizer build; the
// session must end normally, with no sanitizer report, and leave the image as it was.
#include "crafted.h"
#include "keygen.h"

#include <array>
#include <functional>

using namespace faults;

namespace {

// The tour: the boot sector, a FAT sector, the root, cluster 2 and the last sector in
// the views; the statistics; the listings; the moves through the index; a drive-wide find
// that finds nothing and one that ignores case; a get, a cluster and a sector into the
// buffer, put to the home (~/, short to type wherever the temporary directory is), and a
// sector put there; a range display stopped by a key; the drive logged again.
// The puts ask for a file name only when they have something to write: the appended
// sector makes sure the buffer holds bytes (a get or a cluster may read nothing), and a
// run of one sector from the current one always lies on the drive. Without the question
// the letters of the host path would run as commands.
// On a drive that claims millions of sectors beyond its image, a key is typed while each
// find runs: the find goes on at sector 0 at the medium's end by itself, and the key
// stops it should it read on through the missing sectors.
std::string tour(bool huge)
{
    std::string stop = huge ? "<busy>x" : "";
    return "sb<S-F5><C-j><S-F2>sf<S-F2><S-F3>H<S-F4><S-F1>S2<Enter><S-F4><S-F3>E<S-F2>"
           "<BS><F1><F2><F3><F10>SUB\\INNER.TXT<Enter><C-t>jJ<C-t><C-Home><C-End><S-Right><S-Left>mM"
           "fZZNOTHEREZZ<Enter>" + stop + "\\inner<Enter>" + stop + "g3<Enter>Aa<C-p>~/OUT.BIN<Enter>"
           "P<Esc>1<Enter>~/SECTS.BIN<Enter>r<busy>q<C-l>H<S-F4><BS>";
}

enum { FLOPPY, FIXED, OWN };

// The two bases, made once per test program and copied for each row.
std::string base(int kind)
{
    static std::string made[2];
    if (made[kind].empty()) {
        std::string d = vxtempdir();
        std::string img = kind == FLOPPY ? vxmkfat(d, "floppy.img", 1474560, "-n FLOPPY")
                                         : vxmkfat(d, "fixed.img", 16u << 20, "-F 16 -n FIXED");
        made[kind] = withfiles(d, img);
    }
    return made[kind];
}

std::string copyof(int kind, const std::string &dir)
{
    std::string p = dir + (kind == FLOPPY ? "/a.img" : "/c.img");
    EXPECT_EQ(run("cp --sparse=always '" + base(kind) + "' '" + p + "'"), 0);
    return p;
}

// An image of its own: size bytes formatted with args, the files on it, then the total
// sector count set so that the data area holds exactly clusters clusters (the file cut
// to match).
std::string withclusters(const std::string &dir, uint64_t size, const std::string &args,
                         uint32_t clusters)
{
    std::string img = withfiles(dir, vxmkfat(dir, "own.img", size, args));
    layout l = layoutof(img);
    uint32_t n = l.datasec + clusters * l.spc;
    EXPECT_LE(clusters + 2, l.fatsecs * l.secsize * 8 / l.fatbits)
        << "the FAT of " << args << " has no room for " << clusters << " clusters";
    if (n < 65536) {
        vxpatch(img, 0x13, le(n, 2));
        vxpatch(img, 0x20, le(0, 4));
    } else {
        vxpatch(img, 0x13, le(0, 2));
        vxpatch(img, 0x20, le(n, 4));
    }
    EXPECT_EQ(run("truncate -s " + std::to_string((uint64_t)n * l.secsize) + " '" + img + "'"), 0);
    return img;
}

using breaker = std::function<void(const std::string &img)>;

breaker bytes(uint64_t at, std::string b)
{
    return [at, b](const std::string &img) { vxpatch(img, at, b); };
}

breaker both(breaker a, breaker b)
{
    return [a, b](const std::string &img) { a(img); b(img); };
}

breaker fat(std::vector<std::pair<uint32_t, uint32_t>> entries)
{
    return [entries](const std::string &img) {
        for (auto [c, v] : entries) setfat(img, c, v);
    };
}

breaker start(const char *name83, uint32_t c)
{
    std::string n = name83;
    return [n, c](const std::string &img) { setstart(img, n, c); };
}

breaker entry(const char *name83, int off, std::string b)
{
    std::string n = name83;
    return [n, off, b](const std::string &img) { patchentry(img, n, off, b); };
}

breaker cut(uint64_t size)
{
    return [size](const std::string &img) {
        EXPECT_EQ(run("truncate -s " + std::to_string(size) + " '" + img + "'"), 0);
    };
}

struct row {
    const char *name;                  // the fault
    int base;                          // FLOPPY, FIXED, or OWN (made by own)
    breaker breakit;                   // the bytes that break it
    std::vector<std::string> has;      // texts the screen log or standard error must hold
    std::vector<std::string> hasnot;   // and must not
    int code = 4;                      // the exit code: 4, the script used up
    std::function<std::string(const std::string &dir)> own = nullptr;
    bool huge = false;                 // the drive claims far more sectors than it has
    bool onto = false;                 // the tour ends with a put onto the drive, refused
};

const std::string INVALID = "Invalid BOOT record. Using DPB.";
const std::string ALLFILES = "4 Files, 2 Directories";
const std::string NOFILES = "0 Files, 1 Directories";
// A floppy whose boot record the file services refuse: the standard layout of its size
// is used, and the files are found where they are.
const std::vector<std::string> FLOPPYDPB = {INVALID, ALLFILES};
// A fixed disk whose boot record cannot describe a FAT: a made-up FAT16 layout of its
// size, so it can be looked at and repaired; nothing is indexed there.
const std::vector<std::string> MADEUP = {"Root Sector: 255", "Clusters: 2-32482", NOFILES};

// Bytes of the boot record at a field, on either base, with what each shows.
#define BPB(name, at, value, n, floppyhas, fixedhas)                  \
    {name "_floppy", FLOPPY, bytes(at, le(value, n)), floppyhas, {}}, \
    {name "_fixed", FIXED, bytes(at, le(value, n)), fixedhas, {}}

breaker total(uint32_t n)
{
    return both(bytes(0x13, le(0, 2)), bytes(0x20, le(n, 4)));
}

// Bytes at an offset of the second FAT copy.
breaker fatcopy2(uint32_t at, std::string b)
{
    return [at, b](const std::string &img) {
        layout l = layoutof(img);
        vxpatch(img, (uint64_t)(l.res + l.fatsecs) * l.secsize + at, b);
    };
}

const std::string PUTREFUSED = "^P file: ONTO.TXT onto the drive being examined?  Invalid data";

const row rows[] = {
    // the boot record's fields, one at a time
    BPB("secsize0", 0x0B, 0, 2, FLOPPYDPB, MADEUP),
    BPB("secsize1", 0x0B, 1, 2, FLOPPYDPB, MADEUP),
    BPB("secsize100", 0x0B, 100, 2, FLOPPYDPB, MADEUP),
    BPB("secsize8192", 0x0B, 8192, 2, FLOPPYDPB, MADEUP),
    BPB("secsize65535", 0x0B, 65535, 2, FLOPPYDPB, MADEUP),
    BPB("clustsecs0", 0x0D, 0, 1, FLOPPYDPB, MADEUP),
    BPB("clustsecs3", 0x0D, 3, 1, FLOPPYDPB, MADEUP),
    BPB("clustsecs255", 0x0D, 255, 1, FLOPPYDPB, MADEUP),
    BPB("nofats", 0x10, 0, 1, FLOPPYDPB, MADEUP),
    // 255 FATs fit on both: the root lies far in, past the files, so none is indexed;
    // the copies past the second are the old root and files, so a put is refused
    {"fats255_floppy", FLOPPY, bytes(0x10, "\xFF"), {"Number FATs: 255", "Root Sector: 2296", NOFILES, PUTREFUSED},
     {}, 4, nullptr, false, true},
    {"fats255_fixed", FIXED, bytes(0x10, "\xFF"), {"Number FATs: 255", "Root Sector: 8164", NOFILES, PUTREFUSED},
     {}, 4, nullptr, false, true},
    BPB("noreserved", 0x0E, 0, 2, FLOPPYDPB, MADEUP),
    // no root directory: nothing to index
    BPB("rootents0", 0x11, 0, 2, (std::vector<std::string>{"Clusters: 2-2862", NOFILES}),
        (std::vector<std::string>{"Root Sector: 68", NOFILES})),
    // a root of 4096 sectors over the data area: its first entries are still read
    BPB("rootents65535", 0x11, 65535, 2, FLOPPYDPB,
        (std::vector<std::string>{"3 Files, 2 Directories", "goto file: SUB\\INNER.TXT not found"})),
    BPB("fatsize0", 0x16, 0, 2, FLOPPYDPB, MADEUP),
    // two FATs of 65535 sectors: the root's 16-bit sector number wraps to 2
    BPB("fatsizebeyonddisk", 0x16, 0xFFFF, 2, FLOPPYDPB,
        (std::vector<std::string>{"Root Sector: 2", NOFILES})),
    {"totalsectors0_floppy", FLOPPY, total(0), FLOPPYDPB, {}},
    {"totalsectors0_fixed", FIXED, total(0), MADEUP, {}},
    // sectors past the end of the image fail as missing sectors; a floppy's count of
    // more than 4084 clusters makes its FAT12 a FAT16
    {"totalsectorsbeyondimage_floppy", FLOPPY, bytes(0x13, le(5760, 2)),
     {"Drive Size: 2949120", "Bad Cluster No. entry: 2 value: fff0", "Sector Not Found"}, {}},
    {"totalsectorsbeyondimage_fixed", FIXED, total(10u << 16),
     {"Drive Size: 335544320", ALLFILES, "Sector Not Found"}, {}},
    {"totalsectorsffffffff_floppy", FLOPPY, total(0xFFFFFFFF),
     {"Drive Size: 4294966784", "Bad Cluster No. entry: 2 value: fff0"}, {}, 4, nullptr, true},
    {"totalsectorsffffffff_fixed", FIXED, total(0xFFFFFFFF),
     {"Drive Size: 4294966784", ALLFILES, "Sector Not Found"}, {}, 4, nullptr, true},
    // only the hidden sectors' low word is taken
    BPB("hiddenhuge", 0x1C, 0xFFFFFFFF, 4, (std::vector<std::string>{"Hidden Sectors: 65535", "Tracks: 0-1899", ALLFILES}),
        (std::vector<std::string>{"Hidden Sectors: 65535", "Tracks: 0-1534", ALLFILES})),
    // no geometry: a floppy has its standard one, a fixed disk a made-up one
    BPB("tracksecs0", 0x18, 0, 2, FLOPPYDPB, (std::vector<std::string>{"Sectors: 1-63", ALLFILES})),
    BPB("heads0", 0x1A, 0, 2, FLOPPYDPB, (std::vector<std::string>{"Heads: 0-15", ALLFILES})),
    {"geometry65535_floppy", FLOPPY, bytes(0x18, le(0xFFFFFFFF, 4)),
     {"Heads: 0-65534", "Sectors: 1-65535", ALLFILES}, {}},
    {"geometry65535_fixed", FIXED, bytes(0x18, le(0xFFFFFFFF, 4)),
     {"Heads: 0-65534", "Sectors: 1-65535", ALLFILES}, {}},
    // sums of the layout that wrap: reserved + FATs past 16 bits (the root's sector
    // number wraps beyond the drive: the start position is refused); sectors x size and
    // sectors + hidden past 32 bits
    {"layoutover16_floppy", FLOPPY, both(bytes(0x0E, le(0xFFF0, 2)), bytes(0x16, le(0x8000, 2))), FLOPPYDPB, {}},
    {"layoutover16_fixed", FIXED, both(bytes(0x0E, le(0xFFF0, 2)), bytes(0x16, le(0x8000, 2))),
     {"Root Sector: 65520", "Sector out of bounds (oh oh...)"}, {}},
    {"layoutover32_fixed", FIXED, total(0x00800001), {"Drive Size: 512", ALLFILES}, {}, 4, nullptr, true},
    {"tracksover32_fixed", FIXED, both(total(0xFFFFFF00), bytes(0x1C, le(0x1000, 4))),
     {"Tracks: 0-59", ALLFILES}, {}, 4, nullptr, true},
    // cluster counts at the edges of FAT12 and FAT16, each FAT as wide as the count says
    {"clusters4084", OWN, nullptr, {ALLFILES, "Cluster 4085:1"}, {}, 4,
     [](const std::string &d) { return withclusters(d, 2048000, "-F 12 -s 1 -f 2 -r 224", 4084); }},
    {"clusters4085", OWN, nullptr, {ALLFILES, "Cluster 4086:1"}, {}, 4,
     [](const std::string &d) { return withclusters(d, 4400 * 512, "-F 16 -s 1 -f 2 -r 512", 4085); }},
    {"clusters65524", OWN, nullptr, {ALLFILES, "Cluster 65525:1"}, {}, 4,
     [](const std::string &d) { return withclusters(d, 33763840, "-F 16 -s 1 -f 2 -r 512", 65524); }},
    {"clusters65525", OWN, nullptr, {ALLFILES, "Cluster 65526:1"}, {}, 4,
     [](const std::string &d) { return withclusters(d, 33763840, "-F 16 -s 1 -f 2 -r 512", 65525); }},
    // chains
    {"fat12lastoddentry", OWN, nullptr, {ALLFILES, "Sector 3102, Cluster 3071:1 \\BIG.BIN"}, {}, 4,
     [](const std::string &d) {
         // 3070 clusters: the FAT's 9 sectors hold entries 0..3071 exactly, so the last
         // cluster's entry is an odd one in the FAT's last two bytes.
         std::string img = withclusters(d, 3103 * 512, "-F 12 -s 1 -f 2 -r 224 -h 0", 3070);
         fat({{3069, 3070}, {3070, 3071}, {3071, 0xFFF}})(img);
         setstart(img, "BIG     BIN", 3069);
         return img;
     }},
    // a loop, a chain out of the drive, into a free and into a bad cluster: each costs
    // an end mark, which no longer costs the index (the file table grows); a chain out
    // of the drive or onto itself stops the build with its error, the rest goes on
    // without the index
    {"chainloops_floppy", FLOPPY, fat({{9, 4}}), {ALLFILES}, {}},
    {"chainloops_fixed", FIXED, [](const std::string &img) {
         uint32_t c = firstof(img, "BIG.BIN");
         setfat(img, c + 1, c);
     }, {ALLFILES}, {}},
    {"chainnamesitself", FLOPPY, fat({{2, 2}}), {"FAT Phase Error"}, {}},
    {"chainleavesdisk_floppy", FLOPPY, fat({{3, 0xFF0}}), {"Bad Cluster No. entry: 3 value: ff0"}, {}},
    {"chainleavesdisk_fixed", FIXED,
     [](const std::string &img) { setfat(img, firstof(img, "HELLO.TXT"), 0xFFF0); },
     {"Bad Cluster No. entry: 2 value: fff0"}, {}},
    {"chainintofree", FLOPPY, fat({{3, 100}}), {ALLFILES}, {}},
    {"chainintobad", FLOPPY, fat({{3, 101}, {101, 0xFF7}}), {ALLFILES}, {}},
    {"twofilesonecluster", FLOPPY, start("BIG     BIN", 3), {ALLFILES, "Sector 33, Cluster 2:1 \\HELLO.TXT"}, {}},
    // directories: a loop nests until the bound of 64 levels, or its files' chains run
    // into their own earlier records
    {"dircontainsitself", FLOPPY, both(entry("INNER   TXT", 11, "\x10"), start("INNER   TXT", 10)),
     {"More files than FAT  (68)"}, {}},
    {"dircontainsancestor", OWN, nullptr, {"FAT Phase Error"}, {}, 4, [](const std::string &d) {
         std::string img = copyof(FLOPPY, d);
         EXPECT_TRUE(mtools(img, "mmd -i \"$I\" ::SUB/DEEP; mmd -i \"$I\" ::SUB/DEEP/UP"));
         setstart(img, "UP         ", firstof(img, "SUB"));
         return img;
     }},
    {"twelvelevels", OWN, nullptr, {"\\L1\\L2\\L3\\L4\\L5\\L6\\L7\\L8\\L9\\L10\n", "max lev error"},
     {"\\L11"}, 4, [](const std::string &d) {
         std::string img = copyof(FLOPPY, d), p = "::", cmds;
         for (int i = 1; i <= 12; i++) {
             p += "L" + std::to_string(i) + "/";
             cmds += "mmd -i \"$I\" " + p.substr(0, p.size() - 1) + "; ";
         }
         vxwritefile(d + "/deep.txt", "twelve levels down\n");
         EXPECT_TRUE(mtools(img, cmds + "mcopy -i \"$I\" '" + d + "/deep.txt' " + p + "DEEP.TXT"));
         return img;
     }},
    {"start0", FLOPPY, start("HELLO   TXT", 0), {"3 Files, 2 Directories"}, {"\\HELLO.TXT"}},
    {"start1", FLOPPY, start("HELLO   TXT", 1), {"Bad Start Cluster No.  \"\\HELLO.TXT\" (0001)"}, {}},
    {"startabovemaxclust_floppy", FLOPPY, start("HELLO   TXT", 2849),
     {"Bad Start Cluster No.  \"\\HELLO.TXT\" (0b21)"}, {}},
    {"startabovemaxclust_fixed", FIXED, start("HELLO   TXT", 0xFFF0),
     {"Bad Start Cluster No.  \"\\HELLO.TXT\" (fff0)"}, {}},
    {"dotelsewhere", FLOPPY, both(start(".          ", 2), start("..         ", 4)),
     {ALLFILES, "Sector 42, Cluster 11:1 \\SUB\\INNER.TXT"}, {}},
    // text from the disk with control bytes: a name, the label entry, the boot record's
    // OEM name and label; each shown as its glyphs, none acted on
    {"controlbytesinnames", FLOPPY,
     both(both(entry("HELLO   TXT", 0, "H\x1B\x07\x0D\x7F\x9B"), entry("FLOPPY     ", 0, "F\x1B\x07\x0D\x7F\x9B")),
          both(bytes(3, "O\x1B\x07\x0D\x7F\x9B\x0A"), bytes(0x2B, "B\x1B\x07\x0D\x7F\x9B"))),
     {"   H\u2190  \u2302\u00a2  .TXT   ____A", "   F\u2190  \u2302\u00a2  .       Vol",
      "Sector 33, Cluster 2:1 \\H\u2190\u2022\u266a\u2302\u00a2.TXT\n",
      " Media: O\u2190\u2022\u266a\u2302\u00a2\u25d9t ", " Volume: F\u2190\u2022\u266a\u2302\u00a2 ",
      "\n\\H\u2190\u2022\u266a\u2302\u00a2.TXT\n", " H\u2190\u2022\u266a\u2302\u00a2  .TXT      811"},
     {}},
    {"month0", FLOPPY, entry("HELLO   TXT", 24, le(0x5000 | 0 << 5 | 1, 2)),
     {"   HELLO   .TXT   ____A   ", "   00/01/20   "}, {}},
    {"month13", FLOPPY, entry("HELLO   TXT", 24, le(0x5000 | 13 << 5 | 1, 2)),
     {"   HELLO   .TXT   ____A   ", "   13/01/20   "}, {}},
    // FAT copies that differ in an entry: a put would copy FAT 1 over the other silently
    {"fatcopiesdiffer_floppy", FLOPPY, fatcopy2(300, "\x12"), {ALLFILES, PUTREFUSED}, {}, 4, nullptr, false, true},
    {"fatcopiesdiffer_fixed", FIXED, fatcopy2(300, "\x12"), {ALLFILES, PUTREFUSED}, {}, 4, nullptr, false, true},
    // images shorter than their boot record says
    {"shortimage", FLOPPY, cut(100 * 512), {"Sector 2879, Cluster 2848:1 <BAD>", "Sector Not Found", ALLFILES}, {}},
    {"image100bytes", FLOPPY, cut(100), {"smaller than one sector"}, {}, 64},
    {"image0bytes", FLOPPY, cut(0), {"empty"}, {}, 64},
};

// The sectors that differ between two images (and a size that differs), as text.
std::string changed(const std::string &a, const std::string &b)
{
    std::string out;
    if (a.size() != b.size()) out += "size " + std::to_string(a.size()) + " -> " + std::to_string(b.size()) + " ";
    for (size_t s = 0; s * 512 < std::min(a.size(), b.size()); s++)
        if (a.compare(s * 512, 512, b, s * 512, 512) != 0) out += std::to_string(s) + " ";
    return out;
}

void PrintTo(const row &r, std::ostream *os) { *os << r.name; }

std::string rowname(const ::testing::TestParamInfo<row> &i) { return i.param.name; }

struct Crafted : ::testing::TestWithParam<row> {};

TEST_P(Crafted, ViewsIndexFindAndGetEndCleanly)
{
    const row &r = GetParam();
    std::string d = vxtempdir();
    std::string img = r.base == OWN ? r.own(d) : copyof(r.base, d);
    if (r.breakit) r.breakit(img);
    std::string before = readall(img);

    vxsession s;
    s.args = {img, "+f"};
    s.keys = tour(r.huge) + (r.onto ? "a<C-p>ONTO.TXT<Enter>y" : "");
    s.env["HOME"] = d;
    s.ini = "signon off\nverify off\n";
    vxresult res = vxrun(s);

    if (std::getenv("VX_SHOW_LOG")) std::cout << res.log << "\n---- stderr ----\n" << res.err;
    // On a drive that claims far more than it has, the tour's keys can fall out of step
    // (a get asks "continue?" at a sector past the medium), so its end is either the
    // input running out or a 'q' typed as a command: both are normal ends.
    int code = r.huge && (res.code == 0 || res.code == 4) ? r.code : res.code;
    EXPECT_EQ(code, r.code) << res.err;
    EXPECT_EQ(res.err.find("Sanitizer"), std::string::npos) << res.err;
    EXPECT_EQ(res.err.find("runtime error"), std::string::npos) << res.err;
    EXPECT_EQ(changed(before, readall(img)), "") << "sectors the session changed";
    if (r.code == 4) {
        // Both puts took their file names, so the keys were still in step there.
        EXPECT_NE(vxreadfile(d + "/OUT.BIN"), "") << res.log;
        EXPECT_NE(vxreadfile(d + "/SECTS.BIN"), "") << res.log;
    }
    for (const std::string &t : r.has) EXPECT_TRUE(loghas(res.log + res.err, t));
    for (const std::string &t : r.hasnot)
        EXPECT_EQ(res.log.find(t), std::string::npos) << "\"" << t << "\" in\n" << res.log;
}

INSTANTIATE_TEST_SUITE_P(Images, Crafted, ::testing::ValuesIn(rows), rowname);

// ---- damage drawn at random ------------------------------------------------------------
// The same tour and oracle on images broken by a seed, in one to four places: a field of
// the boot record (0, 1, its largest value or any; the total sectors up to 0xFFFFFFFF), a
// FAT entry in every copy or in the second alone, a field of a root directory entry. A
// few seeds run always; VX_CRAFTED=N runs N (a campaign: VX_CRAFTED=400 ctest -R
// RandomDamage -j 16), spread over the shards; VX_CRAFTED_SEED=N runs seed N alone.

struct damage {
    int base;
    std::vector<std::pair<uint64_t, std::string>> patches;   // bytes of the image
    std::vector<std::array<uint32_t, 3>> fats;               // cluster, value, copy (-1 all)
    std::string text;                                        // what was done, for messages
};

damage drawdamage(uint64_t seed)
{
    struct field { uint32_t at, width; };
    static const field bpb[] = {{0x0B, 2}, {0x0D, 1}, {0x0E, 2}, {0x10, 1}, {0x11, 2}, {0x13, 2},
                                {0x15, 1}, {0x16, 2}, {0x18, 2}, {0x1A, 2}, {0x1C, 4}, {0x20, 4}};
    static const field dirent[] = {{0, 1}, {11, 1}, {26, 2}, {28, 4}};
    keyrng r(seed);
    damage d;
    d.base = (int)r.below(2);
    layout l = layoutof(base(d.base));
    auto value = [&](uint32_t width) -> uint32_t {
        uint32_t max = width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
        switch (r.below(4)) {
        case 0: return 0;
        case 1: return 1;
        case 2: return max;
        default: return r.next() & max;
        }
    };
    for (uint32_t i = 0, n = 1 + r.below(4); i < n; i++) {
        uint32_t kind = r.below(3);
        if (kind == 0) {
            const field &f = bpb[r.below(sizeof bpb / sizeof bpb[0])];
            uint32_t v = value(f.width);
            d.patches.push_back({f.at, le(v, (int)f.width)});
            d.text += "boot " + std::to_string(f.at) + "=" + std::to_string(v) + " ";
        } else if (kind == 1) {
            uint32_t c = r.below(l.clusters + 4), v = r.below(3) ? value(2) & (l.fatbits == 12 ? 0xFFF : 0xFFFF) : c;
            int copy = r.below(2) ? -1 : 1;
            d.fats.push_back({c, v, (uint32_t)copy});
            d.text += "fat" + std::string(copy < 0 ? "" : "2") + " " + std::to_string(c) + "=" + std::to_string(v) + " ";
        } else {
            const field &f = dirent[r.below(sizeof dirent / sizeof dirent[0])];
            uint64_t at = (uint64_t)l.rootsec * l.secsize + r.below(8) * 32 + f.at;
            uint32_t v = value(f.width);
            d.patches.push_back({at, le(v, (int)f.width)});
            d.text += "entry " + std::to_string(at) + "=" + std::to_string(v) + " ";
        }
    }
    return d;
}

const int DAMAGESHARDS = 16, DAMAGEALWAYS = 16;

struct RandomDamage : ::testing::TestWithParam<int> {};

TEST_P(RandomDamage, ViewsIndexFindAndGetEndCleanly)
{
    int shard = GetParam(), total = DAMAGEALWAYS, from = shard;
    if (const char *e = std::getenv("VX_CRAFTED")) total = std::max(1, atoi(e));
    if (const char *e = std::getenv("VX_CRAFTED_SEED")) {   // one seed again, in shard 0 alone
        from = shard == 0 ? atoi(e) : 0;
        total = shard == 0 ? from + 1 : 0;
    }
    int images = 0;
    for (int seed = from; seed < total; seed += DAMAGESHARDS) {
        damage dm = drawdamage(0xDA3A6E00u + (uint64_t)seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + (dm.base == FLOPPY ? " floppy: " : " fixed: ") + dm.text);
        std::string d = vxtempdir();
        std::string img = copyof(dm.base, d);
        for (auto &[c, v, copy] : dm.fats) setfat(img, c, v, (int)copy);
        for (auto &[at, b] : dm.patches) vxpatch(img, at, b);
        std::string before = readall(img);
        vxsession s;
        s.args = {img, "+f"};
        s.keys = tour(true);
        s.env["HOME"] = d;
        s.ini = "signon off\nverify off\n";
        vxresult res = vxrun(s);
        // The script used up, a 'q' when the keys fell out of step, or a drive that cannot
        // be logged at start: normal ends. A hang is a session killed at its timeout.
        EXPECT_TRUE(res.code == 0 || res.code == 2 || res.code == 4) << "exit " << res.code << "\n" << res.err;
        EXPECT_EQ(res.err.find("Sanitizer"), std::string::npos) << res.err;
        EXPECT_EQ(res.err.find("runtime error"), std::string::npos) << res.err;
        EXPECT_EQ(changed(before, readall(img)), "") << "sectors the session changed";
        run("rm -rf '" + d + "'");
        images++;
    }
    std::cout << "shard " << shard << ": " << images << " damaged images\n";
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomDamage, ::testing::Range(0, DAMAGESHARDS));

}  // namespace
