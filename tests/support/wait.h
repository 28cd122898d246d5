// Small helpers of the terminal tests: quoting for sh, and waiting for a condition.
#pragma once
#include <chrono>
#include <string>
#include <thread>

// s in single quotes for sh, a quote inside it closed, escaped and reopened.
inline std::string shquote(const std::string &s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A row of the terminal without the blanks that pad it to the screen's width.
inline std::string unpadded(std::string row)
{
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// Polls ok every 10 ms for up to ms milliseconds; its last answer.
template <class F> bool waitfor(F ok, int ms = 5000)
{
    for (int t = 0; t < ms; t += 10) {
        if (ok()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ok();
}
