# The hardening that Debian's default build flags give, for every build of
# the program and not only the packaged one: position-independent
# executables, full RELRO with immediate binding, the stack protector,
# stack-clash and control-flow protection, and _FORTIFY_SOURCE=2.
#
# _FORTIFY_SOURCE needs optimisation, so it is left out of Debug builds; it is
# also left out of the sanitizer builds, whose own checks the fortified
# functions would bypass, and when the flags given (dpkg-buildflags' through
# debian/rules) already choose a level.
option(CALC_HARDEN "Build with Debian's hardening flags" ON)
if(NOT CALC_HARDEN)
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -fstack-clash-protection)
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fcf-protection CALC_HAVE_CF_PROTECTION)
if(CALC_HAVE_CF_PROTECTION)
  add_compile_options(-fcf-protection)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)

if(NOT CALC_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
