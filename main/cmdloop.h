// The command loop, the prompt, the dispatch table and help.
#pragma once
#include <cstdint>

enum { NAMELEN = 65 };
extern uint16_t curkey;         // the key of the command being run
extern int nostored;            // 1 until the store command filled storebuf
extern char namebuf[NAMELEN];   // typed names and parameter lines

[[noreturn]] void cmdloop();
uint16_t keycode(uint16_t bios);        // one code from a BIOS key
uint16_t prompt(uint16_t buflen, int radix);
void dispatch(uint16_t key);
int isbound(uint16_t key);              // a command is bound to the key
enum { HELP_COMMANDS = 0, HELP_EXTRA = 1 };
void help(int screen);
void helpcmd(int key);                  // '/': the commands (and the extra ones with lines50)
void morehelpcmd(int key);              // '?': the extra commands

void loopreset();
