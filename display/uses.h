// Inside the display: what it reads of the other parts of the program.
#pragma once
#include "config/settings.h"
#include "console/console.h"
#include "console/prompts.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "diskio/position.h"
#include "fileio/filebuf.h"
#include "index/fileindex.h"
#include "index/track.h"
#include "main/state.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/rtl.h"
#include "platform/version.h"

#define VX_VERSIONTEXT vx_version
