// Whole headless sessions of VORBIX for the tests: the program started as a subprocess
// with a key script and a screen log, in a private working, configuration and state
// directory. Every test program that links this also points XDG_STATE_HOME at a
// directory of its own at start, so that no program a test runs (through vxsh too)
// writes its journals into the user's.
//
//   vxsession s;
//   s.args = {img};                       // host options, images, VORBIX options
//   s.keys = "n<Enter>q";                 // key notation; the script ends the input
//   s.ini = "write on\n";                 // VORBIX.INI in the configuration directory
//   vxresult r = vxrun(s);               // or vxrun({img}, "n<Enter>q", "write on\n")
//   EXPECT_EQ(r.code, 4);                 // 4: the script was used up
//   EXPECT_TRUE(logcontains(r.log, "Sector 19"));
#pragma once
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct vxsession {
    std::vector<std::string> args;          // after --headless --keys --screen-log
    std::optional<std::string> keys;        // --keys TEXT (none: no script at all)
    std::optional<std::string> ini;         // written as VORBIX.INI in the config directory
    std::map<std::string, std::string> env; // added to (or replacing) the environment
    std::string dir;                        // working directory; default: a fresh temp dir
    std::string stdoutfile;                 // redirect standard output here; else /dev/null
    std::vector<std::string> wrap;          // a command the program runs under (strace ...)
    int timeout = 60;                       // seconds before the session is killed
};

struct vxresult {
    int code = -1;                          // exit code, or 128 + signal
    std::string log;                        // the screen log
    std::vector<std::string> lines;         // the screen log split into lines
    std::string out;                        // what reached standard output (stdoutfile)
    std::string err;                        // standard error
    std::string dir;                        // the working directory used
    std::string configdir;                  // $XDG_CONFIG_HOME/vorbix
    std::string statedir;                   // $XDG_STATE_HOME/vorbix (journals)
};

vxresult vxrun(const vxsession &s);
// The usual session in one call: the arguments, a key script, VORBIX.INI (none: no file)
// and additions to the environment.
vxresult vxrun(const std::vector<std::string> &args, const std::string &keys,
               const std::optional<std::string> &ini = std::nullopt,
               const std::map<std::string, std::string> &env = {});

// A fresh directory under the system's temporary directory, removed when the test
// program ends (kept when VX_KEEP_TEMP is set, for a look after a failure).
std::string vxtempdir();
// The same under /tmp, whatever TMPDIR says, for a host path that DOS must see as it is:
// a DOS path holds 79 characters and a typed name 64, and TMPDIR may be longer than that.
// A session's home, configuration and working directories are made this way.
std::string vxshorttempdir();

// Runs a shell command (for mkfs.fat, mtools, fsstat ...); returns its exit status.
int vxsh(const std::string &cmd);
// Runs a shell command and returns its standard output.
std::string vxshout(const std::string &cmd);

// Makes a FAT image with mkfs.fat: a sparse file of the given size, then
// `mkfs.fat <mkfsargs> file`. Returns its path (in dir).
std::string vxmkfat(const std::string &dir, const std::string &name, uint64_t bytes,
                    const std::string &mkfsargs = "");

std::string vxreadfile(const std::string &path);
void vxwritefile(const std::string &path, const std::string &data);
// Overwrites bytes of a file at an offset (patching a sector for a test).
void vxpatch(const std::string &path, uint64_t offset, const std::string &bytes);

std::vector<std::string> vxlines(const std::string &text);

// The sector number of the last status line ("Sector N ...") in a screen log, or -1.
long vxlastsector(const std::string &log);

// True when the lines of block (split at '\n') appear one after another in the log,
// each equal to a whole log line. On failure the message shows the whole log.
::testing::AssertionResult logcontains(const std::string &log, const std::string &block);
// True when text appears anywhere in the log (inside a line).
::testing::AssertionResult loghas(const std::string &log, const std::string &text);
