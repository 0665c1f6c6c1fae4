# s390x Linux, the big-endian host: Debian's g++-s390x-linux-gnu, tests under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(QUARVEX_TRIPLE s390x-linux-gnu)
set(QUARVEX_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
