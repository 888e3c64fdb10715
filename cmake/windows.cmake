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
list(FILTER QUORVEL_CORE_SOURCES EXCLUDE REGEX ".*/(common/url|common/curl_library|net/curl_https_client|net/https_url_curl)\\.cpp$")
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
    ".*/tests/(common/url_reader|common/curl_library|badge/show_badge_end_to_end|dock/docking_startup)_test\\.cpp$")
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
#define QUORVEL_PAGE_BUILD_DIR \"${CMAKE_BINARY_DIR}/page\"
")
endif()

# The Windows program's host (src/platform/windows/host/): the panel window with the page in
# WebView2, the tray, one program per session, the test seam of test and dev builds. The
# WebView2 SDK comes from the NuGet restore (scripts/restore-nuget.sh, run by the install
# script): its header, and the x64 loader that ships beside quorvel.exe.
file(STRINGS scripts/deps/nuget-windows.txt QUORVEL_WEBVIEW2_LINE REGEX "^Microsoft\\.Web\\.WebView2 ")
string(REGEX REPLACE "^[^ ]+ ([^ ]+).*" "\\1" QUORVEL_WEBVIEW2_VERSION "${QUORVEL_WEBVIEW2_LINE}")
set(QUORVEL_WEBVIEW2_DIR ${CMAKE_SOURCE_DIR}/.deps/nuget/microsoft.web.webview2/${QUORVEL_WEBVIEW2_VERSION}/build/native)
if(NOT EXISTS ${QUORVEL_WEBVIEW2_DIR}/include/WebView2.h)
  message(FATAL_ERROR "The WebView2 SDK ${QUORVEL_WEBVIEW2_VERSION} is not restored: run scripts/install-deps.sh")
endif()
set(QUORVEL_WEBVIEW2_LOADER ${QUORVEL_WEBVIEW2_DIR}/x64/WebView2Loader.dll)
file(GLOB QUORVEL_WINDOWS_HOST_SOURCES CONFIGURE_DEPENDS src/platform/windows/host/*.cpp)
if(NOT QUORVEL_BUILD_ENV MATCHES "^(test|dev)$")
  list(FILTER QUORVEL_WINDOWS_HOST_SOURCES EXCLUDE REGEX ".*/test_seam_pipe\\.cpp$")
endif()
add_library(quorvel_windows_host STATIC ${QUORVEL_WINDOWS_HOST_SOURCES})
target_include_directories(quorvel_windows_host SYSTEM PUBLIC
  ${CMAKE_SOURCE_DIR}/src/platform/windows/host/webview2_shims ${QUORVEL_WEBVIEW2_DIR}/include)
target_link_libraries(quorvel_windows_host PUBLIC quorvel_platform_windows comctl32 shlwapi ole32 uuid shell32 user32)
if(QUORVEL_BUILD_ENV MATCHES "^(test|dev)$")
  target_compile_definitions(quorvel_windows_host PUBLIC QUORVEL_TEST_SEAM=1)
endif()
# quorvel.exe's resources (quorvel.rc): the manifest (per-monitor dpi aware), the icon,
# and the page built for this flavour with its content security policy.
include(cmake/panel_page.cmake)
enable_language(RC)
set(QUORVEL_MANIFEST ${CMAKE_SOURCE_DIR}/src/platform/windows/host/quorvel.manifest)
set(QUORVEL_ICO ${CMAKE_BINARY_DIR}/generated/quorvel.ico)
set(QUORVEL_ICON_PNGS ${CMAKE_SOURCE_DIR}/icons/16x16.png ${CMAKE_SOURCE_DIR}/icons/32x32.png
    ${CMAKE_SOURCE_DIR}/icons/48x48.png ${CMAKE_SOURCE_DIR}/icons/256x256.png)
add_custom_command(OUTPUT ${QUORVEL_ICO}
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/png-to-ico.py ${QUORVEL_ICO} ${QUORVEL_ICON_PNGS}
  DEPENDS ${QUORVEL_ICON_PNGS} ${CMAKE_SOURCE_DIR}/scripts/png-to-ico.py VERBATIM)
configure_file(src/platform/windows/host/quorvel.rc.in ${CMAKE_BINARY_DIR}/generated/quorvel.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/quorvel.rc PROPERTIES
  OBJECT_DEPENDS "${QUORVEL_PAGE_FILES};${QUORVEL_CSP_FILE};${QUORVEL_ICO};${QUORVEL_MANIFEST}")
set(QUORVEL_WINDOWS_RESOURCES ${CMAKE_BINARY_DIR}/generated/quorvel.rc)
if(TARGET quorvel_windows_tests)
  # The host's tests read the page from their own resources, as quorvel.exe does.
  target_sources(quorvel_windows_tests PRIVATE ${QUORVEL_WINDOWS_RESOURCES})
  target_link_libraries(quorvel_windows_tests PRIVATE quorvel_windows_host)
  # The host's tests look for the loader beside their executable, as quorvel.exe does.
  add_custom_command(TARGET quorvel_windows_tests POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUORVEL_WEBVIEW2_LOADER} $<TARGET_FILE_DIR:quorvel_windows_tests>)
endif()

# quorvel.exe: the program (src/app) in the Windows host, its manifest, icon and page as
# resources, the WebView2 loader beside it. The program needs the network client and the
# update signatures on Windows: it is built where their targets are.
if(TARGET quorvel_sodium AND TARGET quorvel_net)
  file(GLOB QUORVEL_APP_SOURCES CONFIGURE_DEPENDS src/app/*.cpp)
  list(FILTER QUORVEL_APP_SOURCES EXCLUDE REGEX ".*/main\\.cpp$")
  add_library(quorvel_program STATIC ${QUORVEL_APP_SOURCES})
  target_link_libraries(quorvel_program PUBLIC quorvel_core quorvel_platform_windows)
  if(QUORVEL_BUILD_ENV MATCHES "^(test|dev)$")
    set_source_files_properties(src/app/run_program.cpp PROPERTIES COMPILE_DEFINITIONS QUORVEL_TEST_SEAM=1)
  endif()
  add_executable(quorvel WIN32 src/app/main.cpp ${QUORVEL_WINDOWS_RESOURCES})
  target_link_libraries(quorvel PRIVATE quorvel_program quorvel_windows_host)
  add_custom_command(TARGET quorvel POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUORVEL_WEBVIEW2_LOADER} $<TARGET_FILE_DIR:quorvel>)
  if(TARGET quorvel_windows_tests)
    # The program's tests under Wine start it.
    add_dependencies(quorvel_windows_tests quorvel)
  endif()
endif()

# quorvel-bridge.exe: the program's core playing the page over standard input and output,
# on the Win32 desktop (the default) or the fake one with a scene, as on Linux.
if(TARGET quorvel_program)
  file(GLOB QUORVEL_BRIDGE_TOOL_SOURCES CONFIGURE_DEPENDS src/tools/quorvel_bridge/*.cpp)
  add_executable(quorvel-bridge ${QUORVEL_BRIDGE_TOOL_SOURCES})
  target_compile_definitions(quorvel-bridge PRIVATE QUORVEL_HAS_WINDOWS_DESKTOP=1)
  target_link_libraries(quorvel-bridge PRIVATE quorvel_program quorvel_platform_fake quorvel_platform_windows)
  if(TARGET quorvel_windows_tests)
    # The bridge's session under Wine starts it.
    add_dependencies(quorvel_windows_tests quorvel-bridge)
  endif()
endif()
