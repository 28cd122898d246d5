/* The yardstick of the find benchmark: reads a file in 1 MiB blocks and looks for a text
 * in each with memmem, carrying the last bytes of a block into the next so that a text
 * across two blocks is found. Prints the number of matches.
 *   memscan FILE TEXT */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3 || !argv[2][0]) {
        fprintf(stderr, "usage: memscan FILE TEXT\n");
        return 64;
    }
    const char *text = argv[2];
    size_t m = strlen(text), block = 1 << 20, carry = 0;
    char *buf = malloc(m + block);
    int fd = open(argv[1], O_RDONLY);
    if (!buf || fd < 0) {
        perror(argv[1]);
        return 1;
    }
    unsigned long count = 0;
    ssize_t r;
    while ((r = read(fd, buf + carry, block)) > 0) {
        size_t len = carry + (size_t)r;
        const char *at = buf, *end = buf + len;
        while ((at = memmem(at, (size_t)(end - at), text, m)) != NULL) {
            count++;
            at += m;
        }
        /* the last m - 1 bytes may begin a match that ends in the next block */
        carry = len < m - 1 ? len : m - 1;
        memmove(buf, end - carry, carry);
    }
    close(fd);
    printf("%lu\n", count);
    return 0;
}
