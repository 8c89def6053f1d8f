# Included by the install scripts (cmake --install): notes which folders the
# install makes, so that the uninstall target (cmake/Uninstall.cmake) can
# remove them again, and only them.
#
# calc_install_before(RECORD DIR...)  at the start: which of the folders the
#     install puts files in, and the folders above them up to the prefix,
#     are there already (DIR relative to the prefix, or absolute)
# calc_install_after(RECORD)          at the end: the folders of installed
#     files that were not there before are added to RECORD, one a line; the
#     folders of an earlier record that still exist are kept
#
# The prefix itself is never recorded: the user named it.
#
# calc_read_list(OUT FILE)            the non-empty lines of FILE, if it exists
# calc_write_list(FILE ITEM...)       FILE with the items one a line
#
# The uninstall script (cmake -P cmake/Uninstall.cmake) includes this file
# for those two.
cmake_policy(VERSION 3.20)  # install scripts run with no policy set

function(calc_read_list out file)
  set(lines "")
  if(EXISTS "${file}")
    file(STRINGS "${file}" lines REGEX ".")
  endif()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(calc_write_list file)
  list(JOIN ARGN "\n" text)
  if(ARGN)
    string(APPEND text "\n")
  endif()
  file(WRITE "${file}" "${text}")
endfunction()

# The prefix as the files land under it, DESTDIR included, without a
# trailing slash ("" for /).
function(calc_install_prefix out)
  get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
  string(REGEX REPLACE "/+$" "" prefix "$ENV{DESTDIR}${prefix}")
  set(${out} "${prefix}" PARENT_SCOPE)
endfunction()

macro(calc_install_before record)
  calc_install_prefix(_calc_prefix)
  set(CALC_INSTALL_NEW_DIRS "")
  foreach(_calc_dir ${ARGN})
    if(IS_ABSOLUTE "${_calc_dir}")
      set(_calc_dir "$ENV{DESTDIR}${_calc_dir}")
    else()
      set(_calc_dir "${_calc_prefix}/${_calc_dir}")
    endif()
    # Each folder from this one up to, not including, the prefix.
    string(LENGTH "${_calc_prefix}/" _calc_length)
    while(TRUE)
      string(LENGTH "${_calc_dir}" _calc_dir_length)
      string(SUBSTRING "${_calc_dir}" 0 ${_calc_length} _calc_head)
      if(NOT _calc_head STREQUAL "${_calc_prefix}/" OR _calc_dir_length LESS_EQUAL _calc_length)
        break()
      endif()
      if(NOT IS_DIRECTORY "${_calc_dir}")
        list(APPEND CALC_INSTALL_NEW_DIRS "${_calc_dir}")
      endif()
      get_filename_component(_calc_dir "${_calc_dir}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES CALC_INSTALL_NEW_DIRS)
endmacro()

function(calc_install_after record)
  set(dirs "")
  calc_read_list(earlier "${record}")
  foreach(dir ${earlier})
    if(IS_DIRECTORY "${dir}")
      list(APPEND dirs "${dir}")
    endif()
  endforeach()
  foreach(dir ${CALC_INSTALL_NEW_DIRS})
    if(IS_DIRECTORY "${dir}")
      list(APPEND dirs "${dir}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  calc_write_list("${record}" ${dirs})
endfunction()
