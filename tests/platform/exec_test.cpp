// The environment, the program's own path and the program loader: COMSPEC names a
// script that records what it was given and exits with a code of its own.
#include "platform/dos.h"
#include "platform/dos/files.h"
#include "platform/machine.h"
#include "support/images.h"
#include "support/session.h"
#include "support/machine.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// Runs host programs through dos_exec with an environment kept by dos_putenv, then checks what the
// child saw and how failures are reported. The fixture writes an executable script into the test's
// directory. A test must put OUTDIR in the DOS environment before running it, because the script
// writes env.txt and args.txt there and the test reads them back. The last test instead changes
// the host's environment, calls files_reset so that the change is taken up, and restores the old
// values at the end.
struct ExecTest : vxmachine {
    std::string script;
    void SetUp() override {
        vxmachine::SetUp();
        script = dir + "/rec.sh";
        vxwritefile(script, "#!/bin/sh\nenv > \"$OUTDIR/env.txt\"\necho \"$#:$1:$2\" > \"$OUTDIR/args.txt\"\nexit 7\n");
        chmod(script.c_str(), 0755);
    }
};

TEST_F(ExecTest, ComspecScriptSeesTheProgramsEnvironment) {
    ASSERT_EQ(dos_putenv(("OUTDIR=" + dir).c_str()), 0);
    ASSERT_EQ(dos_putenv(("COMSPEC=" + script).c_str()), 0);
    ASSERT_EQ(dos_putenv("PROMPT=$p$g"), 0);
    ASSERT_EQ(dos_putenv("PROMPT=$p$g(VX)"), 0);             // replaced, not added
    EXPECT_STREQ(dos_getenv("PROMPT"), "$p$g(VX)");
    // The return value only tells whether the program ran; its exit code, here 7, comes separately
    // from dos_childcode.
    ASSERT_EQ(dos_exec(dos_getenv("COMSPEC"), nullptr), 0);
    EXPECT_EQ(dos_childcode(), 7);
    // The newline put in front lets a search for "\nNAME=" match the first variable as well, and
    // only at the start of a line.
    std::string env = "\n" + vxreadfile(dir + "/env.txt");
    EXPECT_NE(env.find("\nPROMPT=$p$g(VX)\n"), std::string::npos) << env;
    // The closing newline matters: "PROMPT=$p$g(VX)" begins with the old value, so without it this
    // search would find the new one.
    EXPECT_EQ(env.find("\nPROMPT=$p$g\n"), std::string::npos);
    EXPECT_NE(env.find("\nCOMSPEC=" + script + "\n"), std::string::npos);
    // A null argument list gives the script no parameters: count 0, and both $1 and $2 empty.
    EXPECT_EQ(vxreadfile(dir + "/args.txt"), "0::\n");
    EXPECT_EQ(getenv("OUTDIR"), nullptr);                    // the host's own stays as it was
    // Arguments go over as they are, without a shell in between.
    const char *args[] = {"rec", "two words", "$HOME;x", nullptr};
    ASSERT_EQ(dos_exec(script.c_str(), args), 0);
    // args[0] is the program's own name and is not counted, so three strings arrive as two
    // parameters.
    EXPECT_EQ(vxreadfile(dir + "/args.txt"), "2:two words:$HOME;x\n");
    // "NAME=" takes a variable out.
    ASSERT_EQ(dos_putenv("OUTDIR="), 0);
    EXPECT_EQ(dos_getenv("OUTDIR"), nullptr);
    EXPECT_NE(dos_putenv("NOEQUALS"), 0);
}

TEST_F(ExecTest, ProgramsThatCannotRun) {
    std::string plain = dir + "/plain.sh";
    vxwritefile(plain, "#!/bin/sh\nexit 0\n");
    // Readable but without an execute bit, so the file is found and then refused: access denied,
    // not file not found.
    chmod(plain.c_str(), 0644);
    struct row { std::string path; int rc; };
    const row rows[] = {
        {dir + "/none.sh", DOSERR_NOFILE},
        {plain, DOSERR_ACCESS},
        {dir, DOSERR_ACCESS},
        {"", DOSERR_NOFILE},
        {"no-such-program-anywhere", DOSERR_NOFILE},
    };
    for (const row &r : rows) EXPECT_EQ(dos_exec(r.path.c_str(), nullptr), r.rc) << r.path;
    // A bare name is found along PATH; a DOS path of a folder drive names its host file.
    EXPECT_EQ(dos_exec("true", nullptr), 0);
    EXPECT_EQ(dos_childcode(), 0);
    ASSERT_EQ(drive_mount_folder('C', dir.c_str(), err, sizeof err), 0) << err;
    // Without OUTDIR the script's redirections would point at /env.txt and /args.txt in the host's
    // root.
    dos_putenv(("OUTDIR=" + dir).c_str());
    EXPECT_EQ(dos_exec("C:\\REC.SH", nullptr), 0);
    // The 7 shows that C:\REC.SH reached rec.sh, although the case differs.
    EXPECT_EQ(dos_childcode(), 7);
}

TEST_F(ExecTest, ComspecDefaultAndProgramPath) {
    struct row { const char *comspec, *shell, *want; };
    const row rows[] = {
        {nullptr, "/bin/bash", "/bin/bash"},
        {nullptr, nullptr, "/bin/sh"},
        {nullptr, "", "/bin/sh"},
        {"/opt/cmd", "/bin/bash", "/opt/cmd"},
    };
    // An empty string stands for "not set", so the restore below unsets the variable instead of
    // giving it an empty value.
    std::string oldc = getenv("COMSPEC") ? getenv("COMSPEC") : "";
    std::string olds = getenv("SHELL") ? getenv("SHELL") : "";
    for (const row &r : rows) {
        if (r.comspec) setenv("COMSPEC", r.comspec, 1); else unsetenv("COMSPEC");
        if (r.shell) setenv("SHELL", r.shell, 1); else unsetenv("SHELL");
        files_reset();
        ASSERT_NE(dos_getenv("COMSPEC"), nullptr);
        EXPECT_STREQ(dos_getenv("COMSPEC"), r.want);
    }
    if (oldc.empty()) unsetenv("COMSPEC"); else setenv("COMSPEC", oldc.c_str(), 1);
    if (olds.empty()) unsetenv("SHELL"); else setenv("SHELL", olds.c_str(), 1);

    std::string oldx = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    std::string oldh = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CONFIG_HOME", "/cfg/here", 1);
    files_reset();
    EXPECT_STREQ(dos_progpath(), "/cfg/here/vorbix/VORBIX.EXE");
    unsetenv("XDG_CONFIG_HOME");
    files_reset();
    EXPECT_STREQ(dos_progpath(), "/home/someone/.config/vorbix/VORBIX.EXE");
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);            // not absolute: ignored
    files_reset();
    EXPECT_STREQ(dos_progpath(), "/home/someone/.config/vorbix/VORBIX.EXE");
    if (oldx.empty()) unsetenv("XDG_CONFIG_HOME"); else setenv("XDG_CONFIG_HOME", oldx.c_str(), 1);
    setenv("HOME", oldh.c_str(), 1);
    // Comes after the restores, so that later lookups start from the host's own values and not
    // from the made-up paths.
    files_reset();
}

} // namespace
