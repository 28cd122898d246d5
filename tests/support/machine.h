// The platform tests' fixture: a clean virtual PC for each test (screen, keyboard and
// memory reset, DOS with nothing mounted and its file services cleared), a fresh
// directory, and room for a mount's error message. DOS is reset again afterwards, so
// that no image stays open. The program's tests start from vxreset() (support/reset.h).
#pragma once
#include "platform/machine.h"
#include "support/session.h"
#include <gtest/gtest.h>
#include <string>

struct vxmachine : ::testing::Test {
    std::string dir;
    char err[512] = "";
    void SetUp() override {
        bios_reset();
        dos_reset();
        dir = vxtempdir();
    }
    void TearDown() override { dos_reset(); }
};
