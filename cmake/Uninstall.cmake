# Removes what cmake --install installed: every file of the install manifest,
# then the folders that the install made (see cmake/InstallRecord.cmake) and
# that are empty once the files are gone. A folder that holds anything else,
# or that was there before the install, stays.
#
#   cmake -DMANIFEST=build/install_manifest.txt -DRECORD=build/install_folders.txt -P cmake/Uninstall.cmake
#
# (what the uninstall target runs). Both lists are emptied afterwards, so a
# second run has nothing to do; what could not be removed stays listed.
cmake_policy(VERSION 3.20)  # install scripts run with no policy set
include("${CMAKE_CURRENT_LIST_DIR}/InstallRecord.cmake")  # calc_read_list, calc_write_list
foreach(var MANIFEST RECORD)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "Uninstall.cmake needs -D${var}=FILE")
  endif()
endforeach()

calc_read_list(files "${MANIFEST}")
if(NOT files)
  message(STATUS "Nothing to uninstall: ${MANIFEST} lists no installed file")
endif()

# What cannot be removed (an immutable file, a file in a folder that may not
# be changed) stays in the lists, and only that: a second run, once it can,
# removes the rest. The status is then not 0.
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
set(leftover "${failed}")

# The folders, deepest first: a folder emptied by removing the one below it
# goes too. A folder's path begins with the path of each folder above it, so
# in descending order it comes before them.
calc_read_list(dirs "${RECORD}")
list(SORT dirs ORDER DESCENDING)
set(kept "")
foreach(dir ${dirs})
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
  if(IS_DIRECTORY "${dir}")
    list(APPEND kept "${dir}")
    list(APPEND failed "${dir}")
  endif()
endforeach()

if(EXISTS "${MANIFEST}")
  calc_write_list("${MANIFEST}" ${leftover})
endif()
if(EXISTS "${RECORD}")
  calc_write_list("${RECORD}" ${kept})
endif()
if(failed)
  list(JOIN failed ", " failed)
  message(FATAL_ERROR "Cannot remove ${failed}; still listed in ${MANIFEST} and ${RECORD} "
                      "(as root: sudo cmake --build BUILD --target uninstall)")
endif()
