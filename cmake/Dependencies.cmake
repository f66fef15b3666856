# Every library comes from a Debian package installed by scripts/setup.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(CLI11 REQUIRED)
find_package(tomlplusplus REQUIRED)
find_package(RapidJSON REQUIRED)
# Content catalogs are read with simdjson (about twice RapidJSON's speed on them).
find_package(simdjson CONFIG REQUIRED)


pkg_check_modules(LUA53 REQUIRED IMPORTED_TARGET lua5.3)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
# libzip: its Debian CMake config refers to tool binaries the -dev package lacks; use pkg-config.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

# Lua script modules shipped by Debian for Lua 5.3 (linked in, registered in package.preload).
find_library(LUA53_SOCKET_LIB NAMES lua5.3-socket REQUIRED)
find_library(LUA53_MIME_LIB NAMES lua5.3-mime REQUIRED)
find_library(LUA53_LPEG_LIB NAMES lua5.3-lpeg REQUIRED)

# Recast/Detour have no pkg-config file in Debian 12.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIB Recast REQUIRED)
find_library(DETOUR_LIB Detour REQUIRED)

# The font UI snapshots draw texts with (fonts-dejavu-core).
find_file(STOREY_SNAPSHOT_FONT DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH)
if(NOT STOREY_SNAPSHOT_FONT)
  message(FATAL_ERROR "DejaVuSans.ttf not found in /usr/share/fonts/truetype/dejavu: install fonts-dejavu-core "
                      "(scripts/setup), or give its path with -DSTOREY_SNAPSHOT_FONT=FILE")
endif()

if(STOREY_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(STOREY_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# RapidJSON's Debian package exports only variables; wrap them in a target.
if(NOT TARGET storey_rapidjson)
  add_library(storey_rapidjson INTERFACE)
  target_include_directories(storey_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIRS})
  target_compile_definitions(storey_rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)
  # SSE2 is part of every x86-64 processor: RapidJSON then scans strings and blanks 16
  # bytes at a time. Its aligned loads may read a few bytes past the end of a text
  # (never past its memory page), which the address sanitizer reports: sanitized builds
  # keep the byte-by-byte scan. Set on the target, so every file of a build agrees.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64" AND NOT STOREY_SANITIZE)
    target_compile_definitions(storey_rapidjson INTERFACE RAPIDJSON_SSE2)
  endif()
endif()
