# The panel page, built for this flavour with the values the top-level file resolved, into
# ${QUORVEL_PAGE_DIR}: the files a host embeds, with the content security policy beside them.
# Included by the Linux build and the Windows cross build.
set(QUORVEL_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
file(GLOB_RECURSE QUORVEL_PAGE_SOURCES CONFIGURE_DEPENDS panel/src/*.ts panel/src/*.tsx panel/src/*.css)
file(GLOB QUORVEL_PAGE_SCRIPTS CONFIGURE_DEPENDS panel/scripts/*.mjs)
set(QUORVEL_PAGE_FILES ${QUORVEL_PAGE_DIR}/index.html ${QUORVEL_PAGE_DIR}/panel.css ${QUORVEL_PAGE_DIR}/panel.js
    ${QUORVEL_PAGE_DIR}/auth-client.js)
add_custom_command(
  OUTPUT ${QUORVEL_PAGE_FILES}
  COMMAND ${CMAKE_COMMAND} -E env QUORVEL_BUILD_ENV=${QUORVEL_BUILD_ENV}
          "QUORVEL_WEB_APP_BASE_URL=${QUORVEL_WEB_APP_BASE_URL}" "QUORVEL_BACKEND_URL=${QUORVEL_BACKEND_URL}"
          "QUORVEL_BACKEND_PUBLIC_KEY=${QUORVEL_BACKEND_PUBLIC_KEY}"
          "QUORVEL_UPDATE_MANIFEST_URL=${QUORVEL_UPDATE_MANIFEST_URL}" "QUORVEL_UPDATE_PUBLIC_KEY=${QUORVEL_UPDATE_PUBLIC_KEY}"
          ${NODE_PROGRAM} scripts/build.mjs --outdir ${QUORVEL_PAGE_DIR}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/panel
  DEPENDS ${QUORVEL_PAGE_SOURCES} ${QUORVEL_FLAVOUR_FILES} panel/index.html ${QUORVEL_PAGE_SCRIPTS}
  COMMENT "Building the ${QUORVEL_BUILD_ENV} panel page"
  VERBATIM)
set(QUORVEL_CSP_FILE ${CMAKE_SOURCE_DIR}/panel/content-security-policy.txt)
