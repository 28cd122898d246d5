// The debug loop in whole sessions: 'D' with and without "Debug", the list formats, and
// the memory lister over the screen's own memory at B800:0000.
#include "support/session.h"
#include <cstdlib>
#include <string>
#include <vector>

namespace {

vxresult session(const std::string &keys, const std::string &ini)
{
    std::string d = vxtempdir();
    vxsession s;
    s.args = {vxmkfat(d, "a.img", 1474560), "/@"};
    s.keys = keys;
    s.ini = ini;
    return vxrun(s);
}

// Index of the first log line that begins with text, or -1.
int linestarting(const std::vector<std::string> &lines, const std::string &text, int from = 0)
{
    for (int i = from; i < (int)lines.size(); i++)
        if (lines[i].rfind(text, 0) == 0) return i;
    return -1;
}

std::string hex4(unsigned v)
{
    char b[8];
    snprintf(b, sizeof b, "%04X", v);
    return b;
}

}  // namespace

TEST(DebugSession, TheLoopAndItsFormats)
{
    struct {
        const char *what;
        const char *ini;
        const char *keys;
        const char *shows;
    } cases[] = {
        {"D without Debug does nothing", "", "D<A-x>", "(00000)*D\n(00000)* exit VORBIX"},
        {"D with Debug", "Debug on\n", "D.<A-x>", "(00000)*D\n(debug)*\n(00000)* exit VORBIX"},
        {"Esc leaves too", "Debug on\n", "D<Esc><A-x>", "(00000)*D\n(debug)*\n(00000)* exit VORBIX"},
        {"k four times", "Debug on\n", "Dkkkk.<A-x>",
         "(debug)*byte\n(debug)*word\n(debug)*dword\n(debug)*ascii\n(debug)*\n(00000)* exit VORBIX"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        vxresult r = session(c.keys, c.ini);
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(logcontains(r.log, c.shows));
    }
}

TEST(DebugSession, ListerShowsTheScreensOwnBytes)
{
    struct {
        const char *what;
        const char *keys;       // after D
        unsigned step;          // bytes per line
        int values;             // per line
    } cases[] = {
        {"byte", "klb800:0<Enter>", 20, 20},
        {"word", "kklb800:0<Enter>", 24, 12},
        {"dword", "kkklb800:0<Enter>", 24, 6},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        vxresult r = session(std::string("D") + c.keys + "l<Enter>.<A-x>", "Debug on\n");
        int first = linestarting(r.lines, "B800:0000 ");
        ASSERT_GE(first, 24) << r.log;
        for (int n = 0; n < 16; n++) {
            // eight lines, then the second 'l' with Enter goes on from there
            int at = first + n + (n >= 8 ? 3 : 0);
            ASSERT_LT(at, (int)r.lines.size());
            const std::string &l = r.lines[at];
            ASSERT_EQ(l.substr(0, 10), "B800:" + hex4(n * c.step) + " ") << r.log;
            if ((n + 1) * c.step > 160) continue;   // the first row of the screen only
            // The cells of the top row as the listing read them: the row 24 lines up,
            // each character with the attribute 07.
            std::string top = r.lines[at - 24] + std::string(80, ' ');
            std::string want;
            unsigned cell = n * c.step / 2;
            for (int v = 0; v < c.values; v++) {
                char b[16];
                if (c.step == 20) {
                    snprintf(b, sizeof b, "%02x ", v % 2 ? 7 : (unsigned char)top[cell + v / 2]);
                } else if (c.values == 12) {
                    snprintf(b, sizeof b, "07%02x ", (unsigned char)top[cell + v]);
                } else {
                    snprintf(b, sizeof b, "07%02x:07%02x ", (unsigned char)top[cell + 2 * v + 1],
                             (unsigned char)top[cell + 2 * v]);
                }
                want += b;
            }
            EXPECT_EQ(l.substr(10) + " ", want) << "line " << n << "\n" << r.log;
        }
    }
}
