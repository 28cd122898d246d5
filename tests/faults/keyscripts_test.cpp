// Random key scripts of 200 keys from the whole notation (keygen.h, fixed seeds) on a
// floppy and on a FAT16 disk, with writing not granted and then granted. Each session
// keeps the write journal, and the oracle is the journal:
// - the session ends normally (the script used up, a quit, or Ctrl-C at a DOS key read),
//   with no sanitizer report;
// - every sector that differs afterwards was journaled, and holds what was last written;
// - every journaled write was asked for: the shortest prefix of the script that makes it
//   is found by bisection, and the command its last key belongs to must be a sector write
//   'w' (only when writing is granted; one write, of the sector the status line showed)
//   or a put onto the drive (p, Ctrl-P, P);
// - a drive changed by puts alone still passes fsck.fat.
// Every fourth script also runs on the floppy in hostile setups, each begun with the
// command it tries: its VORBIX.SAV a link to the image (a save first), its boot record
// claiming 0xFFFFFFFF sectors (a drive-wide find first), the image held by another VORBIX
// (a put first; nothing may be written at all). The same oracle holds there (a save over
// the image would be an unjournaled change, a hang is a session killed at its timeout).
// The first few shards run one script each always; the others skip unless a campaign is
// asked for: VX_KEYSCRIPTS=N runs N scripts spread over all the shards (a few hundred for
// a campaign: VX_KEYSCRIPTS=300 ctest -L keyscripts -j 16; 32 is one script a shard), and
// VX_KEYSCRIPT=N runs script N alone (in shard 0), to look at a failure.
#include "crafted.h"
#include "keygen.h"

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <unistd.h>

using namespace faults;

namespace {

const int SHARDS = 32, KEYS = 200, ALWAYS = 4;

uint32_t crc32of(const std::string &s)
{
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; k++) c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

struct jrec {
    uint32_t sector, secsize, newsum;
};

// The sector records of a journal (see platform/media/journal.h for the layout).
std::vector<jrec> journalof(const std::string &path)
{
    std::string j = readall(path);
    std::vector<jrec> v;
    if (j.size() < 8) return v;
    for (size_t at = 8; at + 36 <= j.size();) {
        uint32_t len = getle(j, at + 4, 4);
        if (len < 40 || at + len > j.size()) break;
        if (j.compare(at, 4, "SECT") == 0)
            v.push_back({getle(j, at + 16, 4), getle(j, at + 20, 4), getle(j, at + 28, 4)});
        at += len;
    }
    return v;
}

// The two drives, and the floppy in three hostile setups: its saved-state file a link to
// the image (saved at every quit too), its boot record claiming 0xFFFFFFFF sectors, and
// the image held by another VORBIX (every write must then be refused).
enum { FLOPPY, FAT16, SAVLINK, HUGE, HELD, NBASES };

struct base {
    const char *name;
    std::string img;
};

const base &bases(int i)
{
    static base b[NBASES] = {{"floppy", ""}, {"fat16", ""}, {"floppy whose VORBIX.SAV is the image", ""},
                             {"floppy claiming 0xFFFFFFFF sectors", ""}, {"floppy another VORBIX holds", ""}};
    if (b[i].img.empty()) {
        std::string d = vxtempdir();
        if (i == FAT16) {
            b[i].img = withfiles(d, vxmkfat(d, "h.img", 16u << 20, "-F 16 -n FIXED"));
        } else {
            b[i].img = withfiles(d, vxmkfat(d, "f.img", 1474560, "-n FLOPPY"));
            if (i == HUGE) {
                vxpatch(b[i].img, 0x13, le(0, 2));
                vxpatch(b[i].img, 0x20, le(0xFFFFFFFF, 4));
            }
        }
    }
    return b[i];
}

struct played {
    int code = -1;
    std::string log, err, image;
    std::vector<jrec> recs;
};

played play(int b, const std::vector<std::string> &keys, size_t n, bool granted)
{
    std::string d = vxtempdir(), img = d + "/disk.img", j = d + "/journal";
    run("cp --sparse=always '" + bases(b).img + "' '" + img + "'");
    // Each hostile setup starts with the command it is there for: a save, a drive-wide
    // find, a put onto the drive.
    static const char *const first[NBASES] = {"", "", "<C-y>y", "fZZNOTHEREZZ<Enter>", "a<C-p>HELD.TXT<Enter>y"};
    std::string k = first[b];
    for (size_t i = 0; i < n; i++) k += keys[i];
    vxsession s;
    s.args = {"--journal", j, img};
    s.keys = k;
    s.ini = std::string("signon off\nfiles on\n") + (granted ? "write on\n" : "");
    if (b == SAVLINK) {
        std::string cfg = d + "/cfg";
        run("mkdir -p '" + cfg + "/vorbix'");
        vxwritefile(cfg + "/vorbix/VORBIX.INI", *s.ini);
        symlink(img.c_str(), (cfg + "/vorbix/VORBIX.SAV").c_str());
        s.env["XDG_CONFIG_HOME"] = cfg;
        s.args.push_back("+s");
    }
    int holder = -1;
    if (b == HELD) {
        holder = open(img.c_str(), O_RDWR | O_CLOEXEC);
        struct flock l = {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        EXPECT_EQ(fcntl(holder, F_OFD_SETLK, &l), 0);
    }
    vxresult r = vxrun(s);
    if (holder >= 0) close(holder);
    played p;
    p.code = r.code;
    p.log = r.log;
    p.err = r.err;
    p.image = readall(img);
    p.recs = journalof(j);
    run("rm -rf '" + d + "'");
    return p;
}

// The prompt line that was last written, and what its key echoed (empty: none yet). A
// prompt is the buffer's length in four or five digits in parentheses, a t while a file is
// tracked, then the mark: an asterisk, or the sun when the index holds files.
bool lastprompt(const std::string &log, std::string *echo)
{
    auto lines = vxlines(log);
    for (size_t i = lines.size(); i-- > 0;) {
        const std::string &l = lines[i];
        size_t close = l.find(')');
        if (l.empty() || l[0] != '(' || close == std::string::npos || close < 5 || close > 6) continue;
        if (l.find_first_not_of("0123456789ABCDEF", 1) != close) continue;
        size_t at = close + 1;
        if (at < l.size() && l[at] == 't') at++;
        for (const char *mark : {"*", "\u263C"})
            if (l.compare(at, strlen(mark), mark) == 0) {
                *echo = l.substr(at + strlen(mark));
                return true;
            }
    }
    return false;
}

// The first key a step types, as the prompt echoes it ("^P" for Ctrl-P), or "" for keys it
// does not echo.
std::string echoof(std::string tok)
{
    if (tok.rfind("<busy>", 0) == 0) tok = tok.substr(6);
    tok = tok[0] == '<' ? tok.substr(0, tok.find('>') + 1) : tok.substr(0, 1);   // a step's first key
    if (tok.size() == 1) return tok;
    if (tok == "<lt>") return "<";
    if (tok == "<Space>") return " ";
    if (tok.size() == 5 && tok.compare(0, 3, "<C-") == 0)
        return std::string("^") + (char)(tok[3] - 'a' + 'A');
    return "";
}

// How one session went, for the figures of a campaign.
struct tally {
    int sessions = 0, sectors = 0, puts = 0, runs = 0;
};

// The script in steps: a key with the keys typed early after it (<busy>), which act on
// what that key started. A prefix of whole steps makes the same session as the whole
// script up to its end; one cut before an early key would let the command that key stops
// run on.
std::vector<std::string> stepsof(const std::vector<std::string> &keys)
{
    std::vector<std::string> v;
    for (const std::string &k : keys)
        if (k.rfind("<busy>", 0) == 0 && !v.empty()) v.back() += k;
        else v.push_back(k);
    return v;
}

// One script on one base, with or without the grant.
void checkscript(const std::vector<std::string> &keys, int b, bool granted, tally &tl)
{
    std::string before = readall(bases(b).img);
    std::map<size_t, played> at;
    at[keys.size()] = play(b, keys, keys.size(), granted);
    const played &full = at[keys.size()];
    ASSERT_TRUE(full.code == 0 || full.code == 4 || full.code == 130)
        << "exit " << full.code << "\n" << full.err << "\n" << full.log;
    ASSERT_EQ(full.err.find("Sanitizer"), std::string::npos) << full.err;
    ASSERT_EQ(full.err.find("runtime error"), std::string::npos) << full.err;

    // A held image is never written at all.
    if (b == HELD) {
        ASSERT_TRUE(full.recs.empty()) << "a held image was written";
        ASSERT_TRUE(full.image == before) << "a held image was written";
    }
    // What changed was journaled, and holds what was written last.
    std::map<uint32_t, const jrec *> last;
    for (const jrec &r : full.recs) last[r.sector] = &r;
    uint32_t ss = full.recs.empty() ? 512 : full.recs[0].secsize;
    ASSERT_EQ(full.image.size(), before.size());
    for (size_t s = 0; s * ss < before.size(); s++) {
        if (before.compare(s * ss, ss, full.image, s * ss, ss) == 0) continue;
        auto it = last.find((uint32_t)s);
        ASSERT_NE(it, last.end()) << "sector " << s << " changed without a journaled write";
        EXPECT_EQ(crc32of(full.image.substr(s * ss, ss)), it->second->newsum)
            << "sector " << s << " does not hold what was written";
    }
    tl.sessions++;
    tl.runs++;
    if (full.recs.empty()) return;

    // Bisection: the step after which each write happens.
    at[0] = play(b, keys, 0, granted);
    std::vector<std::pair<size_t, size_t>> triggers;  // (key index, records before it)
    std::function<void(size_t, size_t)> split = [&](size_t lo, size_t hi) {
        if (at[lo].recs.size() == at[hi].recs.size()) return;
        if (hi == lo + 1) {
            triggers.push_back({lo, at[lo].recs.size()});
            return;
        }
        size_t mid = (lo + hi) / 2;
        at[mid] = play(b, keys, mid, granted);
        ASSERT_LE(at[mid].recs.size(), at[hi].recs.size()) << "a prefix wrote more than the whole";
        split(lo, mid);
        split(mid, hi);
    };
    split(0, keys.size());
    if (::testing::Test::HasFatalFailure()) return;

    bool sectorwrites = false, putwrites = false;
    for (auto [t, first] : triggers) {
        const played &bef = at[t];
        const played &aft = at[t + 1];
        std::string echo;
        ASSERT_TRUE(lastprompt(bef.log, &echo)) << "no prompt before key " << t << "\n" << bef.log;
        std::string cmd = echo.empty() ? echoof(keys[t]) : echo.substr(0, echo[0] == '^' ? 2 : 1);
        size_t n = aft.recs.size() - first;
        SCOPED_TRACE("key " + std::to_string(t) + " (" + keys[t] + ") in the command " + cmd);
        if (cmd == "w") {
            EXPECT_TRUE(granted) << "a sector written with writing not granted";
            EXPECT_EQ(n, 1u) << "one 'w', one sector";
            EXPECT_EQ((long)aft.recs[first].sector, vxlastsector(bef.log))
                << "'w' wrote another sector than the one shown";
            sectorwrites = true;
        } else {
            EXPECT_TRUE(cmd == "p" || cmd == "^P" || cmd == "P")
                << n << " sectors written by a command that does not write\n" << aft.log;
            putwrites = true;
        }
    }
    tl.runs += (int)at.size() - 1;
    tl.sectors += sectorwrites;
    tl.puts += putwrites;
    // (the drive claiming more than it has fails the check before any put)
    if (!sectorwrites && b != HUGE) {
        std::string d = vxtempdir();
        vxwritefile(d + "/after.img", full.image);
        EXPECT_EQ(run("fsck.fat -n '" + d + "/after.img' >/dev/null 2>&1"), 0)
            << "puts left the drive damaged:\n" << runout("fsck.fat -n '" + d + "/after.img' 2>&1");
    }
}

struct Keyscripts : ::testing::TestWithParam<int> {};

TEST_P(Keyscripts, EveryWriteWasAskedFor)
{
    int shard = GetParam(), total = ALWAYS;
    const char *many = std::getenv("VX_KEYSCRIPTS"), *one = std::getenv("VX_KEYSCRIPT");
    if (!many && !one && shard >= ALWAYS)
        GTEST_SKIP() << "a shard of the campaign: VX_KEYSCRIPTS=N runs N scripts over all shards";
    if (many) total = std::max(1, atoi(many));
    tally t;
    int from = shard, step = SHARDS;
    if (one) {   // one script again, in shard 0 alone
        from = shard == 0 ? atoi(one) : 0;
        total = shard == 0 ? from + 1 : 0;
    }
    for (int script = from; script < total; script += step) {
        std::vector<std::string> keys = keyscript(0x5EED0000u + (uint64_t)script, KEYS);
        std::string text;
        for (auto &k : keys) text += k;
        // every fourth script on the hostile setups too
        for (int b = 0; b < (script % 4 == 0 ? NBASES : SAVLINK); b++)
            for (bool granted : {false, true}) {
                SCOPED_TRACE("script " + std::to_string(script) + " on the " + bases(b).name +
                             (granted ? ", writing granted" : ", writing not granted") + ": " + text);
                checkscript(stepsof(keys), b, granted, t);
            }
    }
    std::cout << "shard " << shard << ": " << t.sessions << " sessions, " << t.sectors
              << " with sector writes, " << t.puts << " with puts onto the drive, " << t.runs
              << " runs with the bisection\n";
}

INSTANTIATE_TEST_SUITE_P(Random, Keyscripts, ::testing::Range(0, SHARDS));

}  // namespace
