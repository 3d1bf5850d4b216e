# Cross-building for macOS with zig's C++ compiler (scripts/macos): RUK_ZIG names zig, RUK_ZIG_TARGET
# the target (x86_64-macos, aarch64-macos). zig brings the macOS headers, libc++ and linker.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_CROSSCOMPILING ON)
set(CMAKE_CXX_COMPILER ${RUK_ZIG_WRAPPER_DIR}/c++)
set(CMAKE_AR ${RUK_ZIG_WRAPPER_DIR}/ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${RUK_ZIG_WRAPPER_DIR}/ranlib CACHE FILEPATH "")
set(CMAKE_OSX_SYSROOT "" CACHE PATH "")
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "")
