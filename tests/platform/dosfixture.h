// A clean DOS for each test: nothing mounted before or after, and a fresh directory.
#pragma once
#include "platform/machine.h"
#include "support/session.h"
#include <string>

struct cleandos : ::testing::Test {
    std::string dir;
    char err[512] = "";
    void SetUp() override {
        dos_reset();
        dir = vxtempdir();
    }
    void TearDown() override { dos_reset(); }
};
