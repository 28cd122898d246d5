// What the program prints through the console hooks (cprint, cputc), caught in one
// string for in-process tests.
//
//   vxcapture();                          // the hooks point here, the capture is empty
//   showerr(0);
//   EXPECT_EQ(vxcaptured(), "Drive Not Ready ");
#pragma once
#include <string>

std::string &vxcaptured();
// Also copy every piece to standard error (death tests look there).
extern int vxcaptureecho;
// Called with every piece as it is printed (a test that acts at some text).
extern void (*vxcapturehook)(const std::string &text);

int vxcapprint(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
int vxcapputc(int c);

// Points cprint, and cputc unless putc is false, at the capture; empties it and turns the
// echo and the hook off.
void vxcapture(bool putc = true);
