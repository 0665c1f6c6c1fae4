# i686 Linux, the 32-bit host: Debian's g++-i686-linux-gnu. The tests run natively on an
# x86-64 kernel with Debian's libc6-i386; the C++ runtime is linked in, as no i386 libstdc++
# is installed.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QUARVEX_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
