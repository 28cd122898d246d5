// Sessions killed with SIGKILL at every kind of moment, and their undo by the image's
// name (from the journal each session keeps by default). A first run of each session
// under strace lists its writes and syncs of the image and the journal; then
// the session is run again and killed just before one of them (strace's injection of a
// signal at the Nth call), for points spread over the whole run. After each kill the undo
// must bring every image back byte for byte; and an undo that is itself killed part way
// must be finished by running it again. VX_KILLPOINTS sets the points a session (by
// default 50, so 200 for the four sessions; "all" takes every one).
#include "support/images.h"
#include "support/session.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

const unsigned SEC = 512;
const char *const MT = "MTOOLS_SKIP_CHECK=1 ";

std::string q(const std::string &s) { return "'" + s + "'"; }

struct killkind {
    const char *what;
    const char *keys;
    bool dest;                 // a second floppy as B:, the target of the puts
};

// w over the same sectors several times; the change editor; a file buffer put onto an
// image as a file; sectors put onto an image as a file with P.
#define STORE(s) "<C-s>" s "<Enter>>y"
#define WRITE(s) "<C-s>" s "<Enter><lt>ywy"
#define EDIT(s, k) "<C-s>" s "<Enter>c" k ".wy"
#define COLLECT "S2<Enter>ANANANANANANANANANANA<C-u>144<Enter>"
const killkind kinds[] = {
    {"w", "<A-w>" STORE("40") WRITE("19") WRITE("1") WRITE("33") WRITE("2") STORE("41") WRITE("19")
          WRITE("1") WRITE("33") WRITE("2") STORE("40") WRITE("19") WRITE("1") WRITE("20") WRITE("33") STORE("41") WRITE("20") WRITE("2") "q", false},
    {"editor", "<A-w>" EDIT("40", "<Enter>414243") EDIT("19", "5<Enter>\"HELLO<Enter>")
               EDIT("40", "<Enter>58") EDIT("1", "3<Enter>FF") EDIT("19", "5<Enter>\"WORLD<Enter>")
               EDIT("34", "<Enter>-5A,40<Enter>") EDIT("1", "3<Enter>00") EDIT("40", "<Enter>59") EDIT("35", "<Enter>-41,20<Enter>")
               EDIT("34", "<Enter>-5B,40<Enter>") EDIT("36", "<Enter>\"TEXT<Enter>") EDIT("19", "7<Enter>2A") "q", false},
    {"put", COLLECT "<C-p>B:\\OUT.BIN<Enter><C-p>B:\\TWO.BIN<Enter><C-p>B:\\THREE.BIN<Enter>q", true},
    {"P", "S2<Enter>P<Esc>12<Enter>B:\\SECTS.BIN<Enter>S3<Enter>P<Esc>4<Enter>B:\\MORE.BIN<Enter>q", true},
};
#undef STORE
#undef WRITE
#undef EDIT
#undef COLLECT

void PrintTo(const killkind &k, std::ostream *os) { *os << k.what; }

struct point {
    std::string call;          // the system call
    unsigned nth;              // its number among the calls of its name, from 1
};

// The writes and syncs of files in dir, in the order the trace shows them.
std::vector<point> points(const std::string &trace, const std::string &dir) {
    std::vector<point> out;
    std::map<std::string, unsigned> seen;
    for (const std::string &l : vxlines(trace)) {
        size_t paren = l.find('(');
        if (paren == std::string::npos || l.compare(0, 1, "+") == 0) continue;
        std::string call = l.substr(0, paren);
        unsigned n = ++seen[call];
        size_t lt = l.find('<', paren);
        if (lt == std::string::npos || l.compare(lt + 1, dir.size(), dir) != 0) continue;
        out.push_back({call, n});
    }
    return out;
}

unsigned limit() {
    const char *v = std::getenv("VX_KILLPOINTS");
    if (v && std::string(v) == "all") return ~0u;
    return v && std::atoi(v) > 0 ? (unsigned)std::atoi(v) : 50;
}

// Up to n of the points, spread evenly from the first to the last.
std::vector<point> spread(const std::vector<point> &all, unsigned n) {
    if (all.size() <= n) return all;
    std::vector<point> out;
    for (unsigned i = 0; i < n; i++) out.push_back(all[(size_t)i * (all.size() - 1) / (n - 1)]);
    return out;
}

const char *const TRACED = "write,pwrite64,pwritev,fsync,fdatasync";

struct killtest : ::testing::TestWithParam<killkind> {
    std::string dir, img, dest, state;
    std::string imgbefore, destbefore;

    void SetUp() override {
        if (vxsh("strace -o /dev/null true") != 0) GTEST_SKIP() << "strace cannot trace here";
        dir = vxtempdir();
        img = vxmkfat(dir, "a.img", 1474560);
        vxwritefile(dir + "/DATA.BIN", std::string(3000, 'd') + std::string(3000, 'e'));
        ASSERT_EQ(vxsh(std::string(MT) + "mcopy -i " + q(img) + " " + q(dir + "/DATA.BIN") + " ::DATA.BIN"), 0);
        std::string p;
        while (p.size() < 2 * SEC) p += p.size() < SEC ? "STORED40" : "STORED41";
        vxpatch(img, 40 * SEC, p);
        dest = GetParam().dest ? vxmkfat(dir, "b.img", 1474560) : "";
        state = dir + "/state";
        imgbefore = vxreadfile(img);
        if (!dest.empty()) destbefore = vxreadfile(dest);
    }
    void restore() {
        vxwritefile(img, imgbefore);
        if (!dest.empty()) vxwritefile(dest, destbefore);
        vxsh("rm -rf " + q(state));
    }
    bool asbefore() {
        return vxreadfile(img) == imgbefore && (dest.empty() || vxreadfile(dest) == destbefore);
    }
    vxresult session(const std::vector<std::string> &wrap) {
        vxsession s;
        s.args = {img};
        if (!dest.empty()) s.args.push_back(dest);
        s.keys = GetParam().keys;
        s.ini = "signon off\nwrite on\nverify off\n";
        s.env["ASAN_OPTIONS"] = "detect_leaks=0";    // the leak check cannot run traced
        s.env["XDG_STATE_HOME"] = state;
        s.wrap = wrap;
        return vxrun(s);
    }
    int undo(const std::vector<std::string> &wrap = {}) {
        std::string cmd;
        for (const std::string &w : wrap) cmd += q(w) + " ";
        return vxsh("ASAN_OPTIONS=detect_leaks=0 XDG_STATE_HOME=" + q(state) + " " + cmd + VX_BINARY +
                    " --undo " + q(dest.empty() ? img : dest) + " >/dev/null 2>" + q(dir + "/undo.err"));
    }
    static std::vector<std::string> killat(const point &p) {
        return {"strace", "-o", "/dev/null", "-e", "trace=" + p.call, "-e",
                "inject=" + p.call + ":signal=KILL:when=" + std::to_string(p.nth)};
    }
};

TEST_P(killtest, EveryKillIsUndoneToTheByte) {
    std::string trace = dir + "/trace";
    vxresult dry = session({"strace", "-y", "-o", trace, "-e", std::string("trace=") + TRACED});
    ASSERT_EQ(dry.code, 0) << dry.err << dry.log;
    ASSERT_FALSE(asbefore()) << "the session wrote nothing" << dry.log;
    std::vector<point> all = points(vxreadfile(trace), dir);
    ASSERT_GE(all.size(), 4u) << vxreadfile(trace);
    EXPECT_EQ(undo(), 0) << vxreadfile(dir + "/undo.err");
    EXPECT_TRUE(asbefore());

    unsigned failed = 0, killed = 0;
    std::vector<point> chosen = spread(all, limit());
    for (const point &p : chosen) {
        restore();
        vxresult r = session(killat(p));
        if (r.code != 128 + 9) continue;           // the point was not reached this time
        killed++;
        bool ok = undo() == 0 && asbefore();
        if (!ok) {
            failed++;
            ADD_FAILURE() << "killed before " << p.call << " #" << p.nth << ": "
                          << vxreadfile(dir + "/undo.err");
        }
    }
    EXPECT_GE(killed * 10, chosen.size() * 9) << "too few of the points were reached";
    printf("%s: %zu points, %u killed, %u not undone\n", GetParam().what, chosen.size(), killed, failed);
}

// The journal of a whole session, undone with a kill at points spread over the undo; the
// undo run again finishes it.
TEST_P(killtest, AKilledUndoIsFinishedByTheNext) {
    restore();
    vxresult r = session({});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string imgafter = vxreadfile(img), destafter = dest.empty() ? "" : vxreadfile(dest);
    ASSERT_EQ(vxsh("cp -a " + q(state) + " " + q(dir + "/saved")), 0);

    std::string trace = dir + "/trace";
    ASSERT_EQ(undo({"strace", "-y", "-o", trace, "-e", std::string("trace=") + TRACED}), 0);
    std::vector<point> all = points(vxreadfile(trace), dir);
    ASSERT_FALSE(all.empty());
    unsigned n = limit() == ~0u ? ~0u : (limit() + 3) / 4;   // 50 over the four sessions
    unsigned killed = 0, failed = 0;
    std::vector<point> chosen = spread(all, n);
    for (const point &p : chosen) {
        vxwritefile(img, imgafter);
        if (!dest.empty()) vxwritefile(dest, destafter);
        ASSERT_EQ(vxsh("rm -rf " + q(state) + " && cp -a " + q(dir + "/saved") + " " + q(state)), 0);
        if (undo(killat(p)) != 128 + 9) continue;
        killed++;
        int rc = undo();
        if (rc != 0 || !asbefore()) {
            failed++;
            ADD_FAILURE() << "after a kill before " << p.call << " #" << p.nth << ": exit " << rc
                          << ", " << vxreadfile(dir + "/undo.err");
        }
    }
    EXPECT_GE(killed * 10, chosen.size() * 9) << "too few of the points were reached";
    printf("%s: %zu points in the undo, %u killed, %u not finished\n", GetParam().what, chosen.size(),
           killed, failed);
}

INSTANTIATE_TEST_SUITE_P(sessions, killtest, ::testing::ValuesIn(kinds),
                         [](const ::testing::TestParamInfo<killkind> &i) { return std::string(i.param.what); });

}  // namespace
