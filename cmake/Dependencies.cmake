# Every third-party library the project uses, found once for all targets.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(SDL2 2.26 REQUIRED CONFIG)
find_package(SDL2_ttf 2.20 REQUIRED CONFIG)
find_package(SDL2_mixer 2.6 REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)   # its version file is broken: ask for none
find_package(Fontconfig REQUIRED)
find_package(Boost 1.74 REQUIRED)
# cpp-httplib must come through pkg-config: its .pc carries the feature defines the
# compiled library was built with; without them it links and then crashes.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib>=0.11)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(spdlog 1.10 REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
find_package(OpenSSL 3 REQUIRED)
find_package(SQLiteCpp REQUIRED)
if(KELVARO_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(KELVARO_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
