# aarch64 Linux: Debian's g++-aarch64-linux-gnu, tests under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUARVEX_TRIPLE aarch64-linux-gnu)
set(QUARVEX_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
