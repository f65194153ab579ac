# Shared part of the cross toolchains: Debian's cross compiler for linkstat_cross_triple, its
# sysroot under /usr, and qemu-user as the emulator through which ctest runs every test.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${linkstat_cross_triple}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${linkstat_cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${linkstat_cross_qemu} -L /usr/${linkstat_cross_triple})
