# Removes what cmake --install installed: every file of the install manifest,
# then the folders that the install made (see cmake/InstallRecord.cmake) and
# that are empty once the files are gone. A folder that holds anything else,
# or that was there before the install, stays.
#
#   cmake -DMANIFEST=build/install_manifest.txt -DRECORD=build/install_folders.txt -P cmake/Uninstall.cmake
#
# (what the uninstall target runs). Both lists are emptied afterwards, so a
# second run has nothing to do.
cmake_policy(VERSION 3.20)  # install scripts run with no policy set
foreach(var MANIFEST RECORD)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "Uninstall.cmake needs -D${var}=FILE")
  endif()
endforeach()

set(files "")
if(EXISTS "${MANIFEST}")
  file(STRINGS "${MANIFEST}" files REGEX ".")
endif()
if(NOT files)
  message(STATUS "Nothing to uninstall: ${MANIFEST} lists no installed file")
endif()

set(failed "")
foreach(file ${files})
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    if(IS_DIRECTORY "${file}" AND NOT IS_SYMLINK "${file}")
      message(WARNING "Not removed: ${file} is a folder now")
      continue()
    endif()
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
      list(APPEND failed "${file}")
    endif()
  else()
    message(STATUS "Not there: ${file}")
  endif()
endforeach()
if(failed)
  list(JOIN failed ", " failed)
  message(FATAL_ERROR "Cannot remove ${failed} (as root: sudo cmake --build BUILD --target uninstall)")
endif()

# The folders, deepest first: a folder emptied by removing the one below it
# goes too.
set(dirs "")
if(EXISTS "${RECORD}")
  file(STRINGS "${RECORD}" dirs REGEX ".")
endif()
set(by_depth "")
foreach(dir ${dirs})
  string(REGEX REPLACE "[^/]" "" slashes "${dir}")
  string(LENGTH "${slashes}" depth)
  math(EXPR key "1000 - ${depth}")
  list(APPEND by_depth "${key}|${dir}")
endforeach()
list(SORT by_depth)
set(kept "")
foreach(entry ${by_depth})
  string(REGEX REPLACE "^[0-9]+\\|" "" dir "${entry}")
  if(NOT IS_DIRECTORY "${dir}" OR IS_SYMLINK "${dir}")
    continue()
  endif()
  file(GLOB inside LIST_DIRECTORIES true "${dir}/*")
  if(inside)
    list(APPEND kept "${dir}")
    continue()
  endif()
  message(STATUS "Removing the empty folder: ${dir}")
  file(REMOVE_RECURSE "${dir}")
endforeach()

if(EXISTS "${MANIFEST}")
  file(WRITE "${MANIFEST}" "")
endif()
if(EXISTS "${RECORD}")
  list(JOIN kept "\n" text)
  if(kept)
    string(APPEND text "\n")
  endif()
  file(WRITE "${RECORD}" "${text}")
endif()
