// In-process console fixture: a clean virtual PC, the BIOS back-end and a key script.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "console/console.h"
#include "config/settings.h"
#include "support/reset.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/memory.h"

inline void cleanmachine(int mode = 2)
{
    vxreset();
    setio(mode);
}

inline void typekeys(const char *notation)
{
    char err[128];
    ASSERT_EQ(keys_script(notation, err, sizeof err), 0) << err;
}

// Row r of the screen as characters, trailing blanks kept.
inline std::string screenrow(int r)
{
    std::string s;
    const uint8_t *cell = mem_ptr(0xB800, (uint16_t)(r * 160));
    for (int c = 0; c < 80; c++) s += (char)cell[2 * c];
    return s;
}

inline std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
    return s;
}

inline int cursorcol()
{
    uint8_t r, c;
    bios_getcursor(&r, &c);
    return c;
}
