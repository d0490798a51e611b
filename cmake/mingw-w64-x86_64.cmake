# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (GCC, POSIX thread model).
#
#   cmake -S . -B out/build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The runtime (libgcc, libstdc++, winpthreads) is linked statically, so the executables need no
# DLL beside them. Tests run through Wine when it is installed; the build tools run natively
# (see OrvdscHostTools.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVDSC_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVDSC_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVDSC_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVDSC_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORVDSC_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(ORVDSC_WINE wine)
if(ORVDSC_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVDSC_WINE})
endif()
