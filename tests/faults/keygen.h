// Random key scripts in the key notation, the same for a seed on every machine: each key
// drawn from the whole notation (every character, every named key, keys typed while the
// program works), with the commands that write and the answers that let them a little
// more often than the rest, so that some scripts write.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace faults {

// A small generator whose sequence is fixed by its seed (the standard library's
// distributions may differ between implementations).
struct keyrng {
    uint64_t s;
    explicit keyrng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return (uint32_t)(s >> 16);
    }
    uint32_t below(uint32_t n) { return next() % n; }
};

// Every named key of the notation.
inline std::vector<std::string> namedkeys()
{
    std::vector<std::string> v = {"Enter", "Esc", "Tab", "S-Tab", "BS", "Space", "Up", "Down", "Left",
                                  "Right", "Home", "End", "PgUp", "PgDn", "C-Left", "C-Right",
                                  "C-Home", "C-End", "S-Left", "S-Right", "lt"};
    for (int i = 1; i <= 10; i++) {
        v.push_back("F" + std::to_string(i));
        v.push_back("S-F" + std::to_string(i));
    }
    for (char c = 'a'; c <= 'z'; c++) {
        v.push_back(std::string("A-") + c);
        v.push_back(std::string("C-") + c);
    }
    for (std::string &k : v) k = "<" + k + ">";
    return v;
}

// A file name of one to eight letters, sometimes with an extension, as keys.
inline std::vector<std::string> namekeys(keyrng &r)
{
    std::vector<std::string> k;
    for (uint32_t i = 0, n = 1 + r.below(8); i < n; i++) k.push_back(std::string(1, (char)('A' + r.below(26))));
    if (r.below(2)) {
        k.push_back(".");
        for (int i = 0; i < 3; i++) k.push_back(std::string(1, (char)('A' + r.below(26))));
    }
    return k;
}

// One script of n keys, each an element of the result ("w", "<Enter>", "<busy>x"). Most
// keys are drawn one by one; now and then a run of them is one that asks for a write (a
// sector write switched on and confirmed, a put of the buffer or of sectors to a new
// file), so that writes are asked for in the middle of whatever the keys before left.
inline std::vector<std::string> keyscript(uint64_t seed, int n)
{
    static const std::vector<std::string> named = [] {
        std::vector<std::string> v = namedkeys();
        // Ctrl-C at a key read ends the program: it stays in the notation, but rare
        v.erase(std::find(v.begin(), v.end(), "<C-c>"));
        return v;
    }();
    keyrng r(seed);
    std::vector<std::string> keys;
    auto add = [&](const std::vector<std::string> &ks) { keys.insert(keys.end(), ks.begin(), ks.end()); };
    while ((int)keys.size() < n) {
        uint32_t kind = r.below(1000);
        std::string k;
        if (kind < 20) {                              // write the sector, granted or not
            add({"<A-w>", "w", "y"});
            continue;
        } else if (kind < 30) {
            add({"w", "y"});
            continue;
        } else if (kind < 45) {                       // the buffer or a run of sectors to a file
            add({"a", r.below(2) ? "p" : "<C-p>"});
            add(namekeys(r));
            add({"<Enter>", "y"});
            continue;
        } else if (kind < 55) {
            add({"P", "<Enter>", std::to_string(1 + r.below(20)), "<Enter>"});
            add(namekeys(r));
            add({"<Enter>", "y"});
            continue;
        } else if (kind < 57) {
            k = "<C-c>";
        } else if (kind < 500) {
            char c = (char)(0x20 + r.below(95));      // the typing area, blank included
            k = c == ' ' ? "<Space>" : c == '<' ? "<lt>" : std::string(1, c);
        } else {
            k = named[r.below((uint32_t)named.size())];
        }
        // the keys that quit ask first, and an answer comes often: most are drawn again
        if ((k == "q" || k == "." || k == "<Esc>" || k == "<A-x>") && r.below(5)) continue;
        if (r.below(100) < 3) k = "<busy>" + k;
        keys.push_back(k);
    }
    // The range display runs until a key is waiting, and a scripted key waits only when
    // typed while the program works: each range key, wherever it falls, gets one that
    // stops it, and the key after that is not typed early (the last key read, were it a
    // speed digit, would set the display going again).
    std::vector<std::string> out;
    for (size_t i = 0; i < keys.size(); i++) {
        out.push_back(keys[i]);
        if (keys[i] == "r" || keys[i] == "R" || keys[i] == "<C-r>") {
            out.push_back("<busy>x");
            if (i + 1 < keys.size() && keys[i + 1].rfind("<busy>", 0) == 0) keys[i + 1] = keys[i + 1].substr(6);
        }
    }
    out.resize((size_t)n);
    // nor does the script end on one, with no key left to stop it
    if (out.back() == "r" || out.back() == "R" || out.back() == "<C-r>") out.back() = "x";
    return out;
}

}  // namespace faults
