cmake_minimum_required(VERSION 3.20)
# The include rules of the platform's layers and of the program's folders, checked at
# every build: a file may include only the headers of its own layer, of the layers below
# it, and the public headers of those layers. The program above the platform includes
# only the platform's public headers.
# Run as: cmake -DROOT=<source dir> [-DSTAMP=<file>] [-DEXTRA=<file> -DEXTRA_LAYER=<layer>]
#   -P layercheck.cmake

# layer      may include (besides itself)
set(allow_mem   "")
set(allow_media "")
set(allow_bios  "mem")
set(allow_fatfs "media")
set(allow_demo  "fatfs;media")
set(allow_dos   "demo;fatfs;media;bios;mem")
set(allow_rtl   "dos;mem")
set(allow_host  "rtl;dos;demo;fatfs;media;bios;mem")
set(layers mem media bios fatfs demo dos rtl host)

# Public headers at the top of platform/, by the layer that implements them; "" is open
# to every layer (declarations only), "host" only to the host side and the tests.
set(owner_dos.h dos)
set(owner_bios.h bios)
set(owner_memory.h mem)
set(owner_rtl.h rtl)
set(owner_version.h "")
set(owner_exitcodes.h "")
set(owner_doserr.h "")
set(owner_machine.h host)
set(program_headers dos.h bios.h memory.h rtl.h version.h)

# The program's folders, bottom to top. A folder may include the folders named for it
# (a whole folder, or one header of it) and the shared headers. Three back edges are kept,
# each to the one or two headers it needs; every other include points down.
# folder      may include (besides itself)
set(use_console "")
# Back edge: the tracked allocator records its failures as the drive's errors.
set(use_diag    "console;diskio/errors.h")
# Back edge: relogging re-indexes the drive, or reads its label when there is no index.
set(use_diskio  "console;diag;index/fileindex.h;index/doslookup.h")
# Back edge: the hex-pair reader is shared by the change editor and the find text's escapes.
set(use_index   "console;diag;diskio;edit/hexpair.h")
set(use_config  "console;diag;diskio;index")
set(use_display "console;diag;diskio;index;config")
set(use_fileio  "console;diag;diskio;index;config;display")
set(use_edit    "console;diag;diskio;index;config;display;fileio")
set(use_listing "console;diag;diskio;index;config;display;fileio;edit")
set(use_report  "console;diag;diskio;index;config;display;fileio;edit;listing")
set(use_main    "console;diag;diskio;index;config;display;fileio;edit;listing;report")
set(program_dirs console diag diskio index config display fileio edit listing report main)
# The start-up state and the settings table (with the key codes of its toggle keys) are
# global by design: any folder may include them, and they include nothing of the program
# but each other.
set(shared_headers main/state.h config/settings.h console/keys.h)

set(bad "")
function(check_file file layer)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"platform/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*\"platform/([^\"]+)\".*" "\\1" inc "${line}")
    set(ok FALSE)
    if(inc MATCHES "^([a-z]+)/")
      set(to "${CMAKE_MATCH_1}")
      if(layer STREQUAL "program")
        set(ok FALSE)
      elseif(to STREQUAL layer OR to IN_LIST allow_${layer})
        set(ok TRUE)
      endif()
    elseif(DEFINED owner_${inc})
      set(to "${owner_${inc}}")
      if(layer STREQUAL "program")
        if(inc IN_LIST program_headers)
          set(ok TRUE)
        endif()
      elseif(to STREQUAL "" OR to STREQUAL layer OR to IN_LIST allow_${layer})
        set(ok TRUE)
      endif()
    endif()
    if(NOT ok)
      file(RELATIVE_PATH rel "${ROOT}" "${file}")
      set(bad "${bad}${rel}: the ${layer} layer may not include \"platform/${inc}\"\n")
    endif()
  endforeach()
  set(bad "${bad}" PARENT_SCOPE)
endfunction()

foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files "${ROOT}/platform/${layer}/*.cpp" "${ROOT}/platform/${layer}/*.h")
  foreach(f IN LISTS files)
    check_file("${f}" ${layer})
  endforeach()
endforeach()
# A program file: the platform's public headers (check_file), then the program's own.
function(check_program file dir)
  check_file("${file}" program)
  file(RELATIVE_PATH rel "${ROOT}" "${file}")
  set(own "${dir}")
  set(allowed "${use_${dir}}")
  if(rel IN_LIST shared_headers)
    set(own "")
    set(allowed "")
  endif()
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" inc "${line}")
    string(REGEX REPLACE "/.*" "" to "${inc}")
    if(to STREQUAL "platform" OR inc IN_LIST shared_headers)
      continue()
    endif()
    if(NOT to STREQUAL own AND NOT to IN_LIST allowed AND NOT inc IN_LIST allowed)
      if(rel IN_LIST shared_headers)
        set(bad "${bad}${rel}: a shared header may not include \"${inc}\"\n")
      else()
        set(bad "${bad}${rel}: the ${dir} folder may not include \"${inc}\"\n")
      endif()
    endif()
  endforeach()
  set(bad "${bad}" PARENT_SCOPE)
endfunction()

foreach(dir IN LISTS program_dirs)
  file(GLOB_RECURSE files "${ROOT}/${dir}/*.cpp" "${ROOT}/${dir}/*.h")
  foreach(f IN LISTS files)
    check_program("${f}" ${dir})
  endforeach()
endforeach()

# A file checked as if it were in the given layer or program folder (the build's own
# tests of this check).
if(EXTRA)
  if(EXTRA_LAYER IN_LIST program_dirs)
    check_program("${EXTRA}" ${EXTRA_LAYER})
  else()
    check_file("${EXTRA}" ${EXTRA_LAYER})
  endif()
endif()

if(bad)
  message(FATAL_ERROR "include across layers:\n${bad}")
endif()
if(STAMP)
  file(WRITE "${STAMP}" "")
endif()
