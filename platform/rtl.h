// The run-time library of the program, on the DOS services: formatted output (with the
// far-pointer conversion %Fp giving SSSS:OOOO), text and binary streams over DOS handles
// with text-mode translation, error numbers and their texts.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstddef>

struct rtfile;                             // a stream over a DOS handle
// The first member of every stream: what a byte put needs, so that it is a store while
// the buffer has room (as the put macro of a DOS C library was).
struct rtputview {
    int room;                              // bytes that may be stored now; 0: ask rt_fputslow
    int text;                              // a text stream: LF goes out as CR LF
    int wlen;                              // bytes in the buffer
    uint8_t *wbuf;
};
extern rtfile *rt_stdout;                  // handle 1: the screen unless redirected
extern rtfile *rt_stderr;                  // handle 2: always the screen

int rt_vsnprintf(char *buf, size_t size, const char *fmt, va_list ap);
int rt_snprintf(char *buf, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
int rt_vfprintf(rtfile *f, const char *fmt, va_list ap);
int rt_fprintf(rtfile *f, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int rt_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
int rt_vprintf(const char *fmt, va_list ap);
int rt_putchar(int ch);                    // to rt_stdout

// Modes as the standard library takes them: "r", "w", "a", "r+", with "b" for binary;
// text streams turn LF into CR LF on write and CR LF into LF on read.
rtfile *rt_fopen(const char *path, const char *mode);
int rt_fclose(rtfile *f);
size_t rt_fread(void *buf, size_t size, size_t n, rtfile *f);
size_t rt_fwrite(const void *buf, size_t size, size_t n, rtfile *f);
char *rt_fgets(char *buf, int size, rtfile *f);
int rt_fputs(const char *s, rtfile *f);
int rt_fputslow(int ch, rtfile *f);       // rt_fputc when the buffer cannot simply take it
inline int rt_fputc(int ch, rtfile *f) {
    rtputview *v = reinterpret_cast<rtputview *>(f);
    uint8_t c = uint8_t(ch);
    if (v && v->room > 0 && (c != '\n' || !v->text)) {
        v->room--;
        v->wbuf[v->wlen++] = c;
        return c;
    }
    return rt_fputslow(ch, f);
}
int rt_fgetc(rtfile *f);                   // -1 at the end
int rt_feof(rtfile *f);
int rt_ferror(rtfile *f);
int rt_fflush(rtfile *f);
long rt_ftell(rtfile *f);
int rt_fseek(rtfile *f, long off, int whence);
void rt_setunbuffered(rtfile *f);

extern int rt_errno;                       // the last error of a stream or DOS call
const char *rt_strerror(int err);          // the standard text for an error number
