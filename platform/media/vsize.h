// The size of the disk a container holds, from its header.
#pragma once
#include <cstdint>

// True with *bytes when fd (filesize bytes, opened from path) is a container that is
// opened as the disk inside it, of that disk's size.
bool container_disksize(const char *path, int fd, uint64_t filesize, uint64_t *bytes);
