// The size of the disk a container holds, from its header.
#pragma once
#include <cstdint>

// True with *bytes when fd (filesize bytes) is a container opened through qemu whose
// header gives the size of its disk.
bool container_disksize(int fd, uint64_t filesize, uint64_t *bytes);
