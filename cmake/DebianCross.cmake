# A toolchain file for a build for another Debian architecture with
# Debian's cross compiler (g++-GNU-TYPE) and, to run what the build runs
# and the tests, qemu-user:
#
#   cmake -S . -B build-cross/s390x -DCMAKE_TOOLCHAIN_FILE=cmake/DebianCross.cmake -DCALC_DEBIAN_ARCH=s390x
#
# Libraries of that architecture come from Debian's multiarch packages:
# installed (libfltk1.3-dev:s390x, after dpkg --add-architecture s390x),
# in /usr/lib/MULTIARCH with their headers in /usr/include; or unpacked
# into a folder of their own, named by -DCALC_CROSS_ROOT=FOLDER, which
# leaves the machine as it is. scripts/check-architectures.sh makes these
# builds.
if(NOT CALC_DEBIAN_ARCH)
  set(CALC_DEBIAN_ARCH $ENV{CALC_DEBIAN_ARCH})
endif()
if(NOT CALC_DEBIAN_ARCH)
  message(FATAL_ERROR "Name the Debian architecture to build for: -DCALC_DEBIAN_ARCH=s390x")
endif()
# The test compilations CMake makes read this file again, with this variable.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CALC_DEBIAN_ARCH CALC_CROSS_ROOT)
set(ENV{CALC_DEBIAN_ARCH} ${CALC_DEBIAN_ARCH})

foreach(variable GNU_TYPE GNU_CPU MULTIARCH)
  execute_process(COMMAND dpkg-architecture -a${CALC_DEBIAN_ARCH} -qDEB_HOST_${variable}
                  OUTPUT_VARIABLE debian_${variable} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-architecture knows no architecture '${CALC_DEBIAN_ARCH}' (Debian package dpkg-dev)")
  endif()
endforeach()

# qemu-user's name for the processor, where it is not the GNU one.
set(qemu_cpu ${debian_GNU_CPU})
if(debian_GNU_CPU MATCHES "^i.86$")
  set(qemu_cpu i386)
elseif(debian_GNU_CPU STREQUAL "powerpc64le")
  set(qemu_cpu ppc64le)
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${debian_GNU_CPU})
set(CMAKE_LIBRARY_ARCHITECTURE ${debian_MULTIARCH})
set(CMAKE_C_COMPILER ${debian_GNU_TYPE}-gcc)
set(CMAKE_CXX_COMPILER ${debian_GNU_TYPE}-g++)
# The target's C library and C++ runtime are the cross compiler's, in
# /usr/GNU-TYPE; qemu finds them there first.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${qemu_cpu} -L /usr/${debian_GNU_TYPE})
if(CALC_CROSS_ROOT)
  # (The C library and the C++ runtime stay the cross compiler's.)
  set(CMAKE_FIND_ROOT_PATH ${CALC_CROSS_ROOT})
  # Its programs are of that architecture: the build's own are this machine's.
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(lib_dirs ${CALC_CROSS_ROOT}/lib/${debian_MULTIARCH} ${CALC_CROSS_ROOT}/usr/lib/${debian_MULTIARCH})
  list(JOIN lib_dirs : rpath_link)
  foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-L${CALC_CROSS_ROOT}/lib/${debian_MULTIARCH} -Wl,-rpath-link,${rpath_link}")
  endforeach()
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${CALC_CROSS_ROOT})
  set(ENV{PKG_CONFIG_LIBDIR} ${CALC_CROSS_ROOT}/usr/lib/${debian_MULTIARCH}/pkgconfig:${CALC_CROSS_ROOT}/usr/share/pkgconfig)
else()
  set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${debian_MULTIARCH}/pkgconfig:/usr/share/pkgconfig)
endif()
