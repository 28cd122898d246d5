// A clean machine and a clean program: what every in-process test starts from.
#pragma once
#include <gtest/gtest.h>
#include "platform/machine.h"

// The virtual PC's reset (screen, keyboard, memory, DOS), then the program's own reset,
// the one start-up and the report run begin with (programreset).
void vxreset();

// The program tests' fixture: vxreset() before each test; DOS reset after it, so that no
// image stays open.
struct vxprogram : ::testing::Test {
    void SetUp() override { vxreset(); }
    void TearDown() override { dos_reset(); }
};
