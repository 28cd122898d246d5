// Reports run as the user runs them: the program with report options, its standard
// output and error caught, its records split into fields.
#pragma once
#include "index/fixture.h"
#include "support/images.h"
#include "support/session.h"
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace rtest {

struct rptresult {
    int code = -1;
    std::string out, err;
    std::string note;                             // the "# drive C: is partition ..." line
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;   // tab-separated fields, header excluded
};

inline std::vector<std::string> fields(const std::string &line)
{
    std::vector<std::string> f;
    size_t from = 0;
    for (;;) {
        size_t tab = line.find('\t', from);
        f.push_back(line.substr(from, tab - from));
        if (tab == std::string::npos) return f;
        from = tab + 1;
    }
}

// Runs VORBIX with the arguments in a fresh working directory.
inline rptresult report(const std::vector<std::string> &args, const std::map<std::string, std::string> &env = {})
{
    vxsession s;
    s.args = args;
    s.env = env;
    s.stdoutfile = vxtempdir() + "/stdout";
    vxresult r = vxrun(s);
    rptresult t;
    t.code = r.code;
    t.out = r.out;
    t.err = r.err;
    std::vector<std::string> lines = vxlines(r.out);
    size_t first = 0;
    if (!lines.empty() && lines[0][0] == '#') t.note = lines[first++];
    for (size_t i = first; i < lines.size(); i++) {
        if (i == first && lines[i][0] != '{') t.header = fields(lines[i]);
        else t.rows.push_back(fields(lines[i]));
    }
    return t;
}

// Column k of every row.
inline std::vector<std::string> column(const rptresult &r, size_t k)
{
    std::vector<std::string> v;
    for (const auto &row : r.rows) v.push_back(k < row.size() ? row[k] : "?");
    return v;
}

inline std::string dump(const rptresult &r)
{
    return "exit " + std::to_string(r.code) + "\n--- stdout ---\n" + r.out + "--- stderr ---\n" + r.err;
}

// Sets FAT12 entries in the first FAT of a floppy (copies: 1) or in both (copies: 2).
inline void fat12(const std::string &img, int copies, std::initializer_list<std::pair<uint16_t, uint16_t>> e)
{
    for (int k = 0; k < copies; k++) {
        uint32_t at = itest::FLOPPYFAT + (uint32_t)k * 9 * 512;
        std::string f = readbytes(img, at, 9 * 512);
        for (auto [n, v] : e) itest::put12(f, n, v);
        vxpatch(img, at, f);
    }
}

// fsck.fat -n: 0 when it calls the file system clean.
inline int fsck(const std::string &img)
{
    return vxsh("fsck.fat -n '" + img + "' >/dev/null 2>&1");
}

} // namespace rtest
