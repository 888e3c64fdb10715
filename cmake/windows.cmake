# The Windows native side, cross-built with MinGW-w64 (cmake/mingw-w64-x86_64.cmake) and
# run under Wine here. What it holds: the portable logic (URLs read by common/url_reader,
# the HTTPS client on WinHTTP, update signatures with libsodium cross-built from Debian's
# source), the Win32 desktop under src/platform/windows/, the fake desktop (its files and
# vault on the Windows calls) and the tests of all three.

# nlohmann-json is header-only: Debian's headers, seen alone (never the rest of /usr/include).
set(QUORVEL_WINDOWS_DEPS ${CMAKE_BINARY_DIR}/deps/include)
file(MAKE_DIRECTORY ${QUORVEL_WINDOWS_DEPS})
file(CREATE_LINK /usr/include/nlohmann ${QUORVEL_WINDOWS_DEPS}/nlohmann SYMBOLIC)
add_library(quorvel_json INTERFACE)
target_include_directories(quorvel_json SYSTEM INTERFACE ${QUORVEL_WINDOWS_DEPS})
find_package(Threads REQUIRED)

# libsodium (update signatures), cross-built once from Debian's source package into a
# cache folder by scripts/windows-libsodium.sh.
execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows-libsodium.sh
  OUTPUT_VARIABLE QUORVEL_WINDOWS_SODIUM OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE QUORVEL_SODIUM_RESULT)
if(NOT QUORVEL_SODIUM_RESULT EQUAL 0)
  message(FATAL_ERROR "libsodium for Windows could not be built (scripts/windows-libsodium.sh)")
endif()
add_library(quorvel_sodium STATIC IMPORTED)
set_target_properties(quorvel_sodium PROPERTIES IMPORTED_LOCATION ${QUORVEL_WINDOWS_SODIUM}/lib/libsodium.a
  INTERFACE_INCLUDE_DIRECTORIES ${QUORVEL_WINDOWS_SODIUM}/include INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)

file(GLOB QUORVEL_CORE_SOURCES CONFIGURE_DEPENDS
  src/common/*.cpp src/bridge/*.cpp src/settings/*.cpp src/about/*.cpp src/insert/*.cpp
  src/verify/*.cpp src/shortcut/*.cpp src/badge/*.cpp src/dock/*.cpp src/net/*.cpp src/http_route/*.cpp
  src/updater/*.cpp)
# libcurl's parts: URLs here are read by common/url_reader (platform/windows/win_url.cpp).
list(FILTER QUORVEL_CORE_SOURCES EXCLUDE REGEX ".*/(common/url|net/curl_https_client|net/https_url_curl)\\.cpp$")
add_library(quorvel_core STATIC ${QUORVEL_CORE_SOURCES})
target_include_directories(quorvel_core PUBLIC src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(quorvel_core PUBLIC quorvel_json Threads::Threads quorvel_sodium)

# The Win32 desktop.
file(GLOB QUORVEL_WINDOWS_SOURCES CONFIGURE_DEPENDS src/platform/windows/*.cpp)
set(QUORVEL_NET_WINDOWS_SOURCES src/platform/windows/win_url.cpp src/platform/windows/win_https_url.cpp
  src/platform/windows/winhttp_client.cpp)
list(REMOVE_ITEM QUORVEL_WINDOWS_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/windows/win_url.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/windows/win_https_url.cpp ${CMAKE_SOURCE_DIR}/src/platform/windows/winhttp_client.cpp)
add_library(quorvel_platform_windows STATIC ${QUORVEL_WINDOWS_SOURCES})
target_link_libraries(quorvel_platform_windows PUBLIC quorvel_core
  bcrypt crypt32 wintrust advapi32 shell32 shcore ole32 user32 gdi32
  oleaut32)  # UI Automation's strings and arrays

# What the portable core asks of the network on Windows: url::parse (the portable reader
# with IdnToAscii), parse_https_url and the WinHTTP client (net::make_https_client).
# The core and it need each other; CMake repeats the two static libraries on link lines.
add_library(quorvel_net STATIC ${QUORVEL_NET_WINDOWS_SOURCES})
target_link_libraries(quorvel_net PUBLIC quorvel_platform_windows normaliz winhttp crypt32)
target_link_libraries(quorvel_core PUBLIC quorvel_net)

# The in-memory desktop, its files and vault on the Windows calls.
file(GLOB QUORVEL_FAKE_SOURCES CONFIGURE_DEPENDS src/platform/fake/*.cpp)
list(FILTER QUORVEL_FAKE_SOURCES EXCLUDE REGEX ".*_posix\\.cpp$")
add_library(quorvel_platform_fake STATIC ${QUORVEL_FAKE_SOURCES})
target_link_libraries(quorvel_platform_fake PUBLIC quorvel_core quorvel_platform_windows)
# MinGW's GCC 12 reports the scene's optionals copied whole as "maybe uninitialized" (a
# known false positive); the native GCC does not, so it keeps the check there.
target_compile_options(quorvel_platform_fake PRIVATE -Wno-maybe-uninitialized)

if(QUORVEL_TESTS)
  enable_testing()
  # GoogleTest from Debian's sources, built with the cross compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  file(GLOB_RECURSE QUORVEL_TEST_SOURCES CONFIGURE_DEPENDS tests/*.cpp)
  # Tests of what this build leaves out (the program's services, the POSIX and X11 code)
  # and of programs started as POSIX child processes.
  list(FILTER QUORVEL_TEST_SOURCES EXCLUDE REGEX
    ".*/tests/(program|support|tools|app)/.*")
  list(FILTER QUORVEL_TEST_SOURCES EXCLUDE REGEX
    ".*/tests/platform/(linux_|posix_|side_bar_struts|scene_loader).*")
  list(FILTER QUORVEL_TEST_SOURCES EXCLUDE REGEX
    ".*/tests/(common/url_reader|badge/show_badge_end_to_end|dock/docking_startup)_test\\.cpp$")
  list(FILTER QUORVEL_TEST_SOURCES EXCLUDE REGEX
    ".*/tests/insert/(insert_bridge|insert_commands|insert_flow|insert_gates|paste_scenes)_test\\.cpp$")
  list(FILTER QUORVEL_TEST_SOURCES EXCLUDE REGEX
    ".*/tests/settings/(session_vault|settings_bridge|settings_commands|settings_store)_test\\.cpp$")
  list(FILTER QUORVEL_TEST_SOURCES EXCLUDE REGEX
    ".*/tests/shortcut/(shortcut_bridge|shortcut_wiring)_test\\.cpp$")
  # The Win32 desktop's own tests and the contract tables it shares with the other
  # desktops: real windows, the clipboard and the registry of the Wine prefix.
  set(QUORVEL_WINDOWS_TEST_SOURCES ${QUORVEL_TEST_SOURCES})
  list(FILTER QUORVEL_WINDOWS_TEST_SOURCES INCLUDE REGEX ".*/tests/platform/(windows/.*|clipboard_contract_test\\.cpp)$")
  list(FILTER QUORVEL_TEST_SOURCES EXCLUDE REGEX ".*/tests/platform/(windows/.*|clipboard_contract_test\\.cpp)$")
  # The program the code-signing tests sign (scripts/sign-test-copies.sh).
  add_executable(quorvel-signature-probe tests/support/windows/signature_probe.cpp)
  # The badge beside an Edit, saved as a picture to look at (not a test).
  add_executable(quorvel-badge-screenshot tests/support/windows/badge_screenshot.cpp)
  target_include_directories(quorvel-badge-screenshot PRIVATE tests)
  target_link_libraries(quorvel-badge-screenshot PRIVATE quorvel_platform_windows)
  target_link_options(quorvel-badge-screenshot PRIVATE -municode)
  # The Win32 practice program the insert rows and the insert benchmark paste into.
  add_executable(quorvel-practice tests/support/windows/practice_program.cpp)
  target_link_libraries(quorvel-practice PRIVATE quorvel_json user32 gdi32)
  foreach(target_and_sources quorvel_windows_tests:QUORVEL_WINDOWS_TEST_SOURCES quorvel_tests:QUORVEL_TEST_SOURCES)
    string(REPLACE ":" ";" target_and_sources ${target_and_sources})
    list(GET target_and_sources 0 target)
    list(GET target_and_sources 1 sources)
    add_executable(${target} ${${sources}})
    target_include_directories(${target} PRIVATE tests ${CMAKE_BINARY_DIR}/generated/tests)
    target_link_libraries(${target} PRIVATE quorvel_core quorvel_platform_fake quorvel_platform_windows
      GTest::gtest GTest::gtest_main GTest::gmock)
  endforeach()
  add_dependencies(quorvel_windows_tests quorvel-practice)
  # Our insert against SendInput typing under Wine (make bench-windows; never in make test).
  add_executable(quorvel_windows_bench EXCLUDE_FROM_ALL bench/windows/windows_insert_bench.cpp)
  target_include_directories(quorvel_windows_bench PRIVATE tests)
  target_link_libraries(quorvel_windows_bench PRIVATE quorvel_core quorvel_platform_windows)
  add_dependencies(quorvel_windows_bench quorvel-practice)
  # The HTTPS client's table runs against the Linux helper quorvel-https-test-server of the
  # native build (QUORVEL_TEST_SERVER_PROGRAM names it).
  target_sources(quorvel_tests PRIVATE tests/support/windows/remote_https_test_server.cpp)
  target_link_libraries(quorvel_tests PRIVATE ws2_32)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/generated/tests/test_paths.h CONTENT
"#pragma once
#define QUORVEL_TEST_DATA_DIR \"${CMAKE_SOURCE_DIR}/tests/data\"
#define QUORVEL_SOURCE_TREE \"${CMAKE_SOURCE_DIR}\"
")
endif()
