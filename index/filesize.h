// The size of a file as DOS reports it.
#pragma once
#include <cstdint>

int32_t filesize(const char *path);     // bytes, -1 when it cannot be opened
