# The Debian package of the suite: cpack -G DEB in a build directory (or
# scripts/package BUILD), installing into /usr with the layout of Tessaro.cmake.
set(TESSARO_PACKAGE_CONTACT "Tessaro developers <developers@tessaro.example.com>"
    CACHE STRING "Maintainer of the Debian package")

set(CPACK_PACKAGE_NAME tessaro)
set(CPACK_PACKAGE_VENDOR "Tessaro")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TESSARO_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop and command-line utilities on Qt 6")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "A REXX macro debugger, a debug-output console, a mirror backup with its\n"
       "statistics, a staged file updater, a command user exit and their tools,\n"
       "for Linux desktops.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries through dpkg-shlibdeps (our own in lib/tessaro are private);
# what is loaded by name or read at run time is listed here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

# Debian wants a copyright file and a compressed change log in the package's
# documentation folder (changelog.gz: the package is native, without a Debian revision).
set(doc share/doc/${CPACK_PACKAGE_NAME})
string(TIMESTAMP when "%a, %d %b %Y 00:00:00 +0000" UTC)
string(CONCAT changelog "${CPACK_PACKAGE_NAME} (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
       "  * Release ${PROJECT_VERSION}.\n\n" " -- ${TESSARO_PACKAGE_CONTACT}  ${when}\n")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/changelog CONTENT "${changelog}")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
  COMMAND sh -c "\"$0\" -9 -n -c \"$1\" > \"$2\"" ${TESSARO_GZIP}
          ${CMAKE_BINARY_DIR}/package/changelog ${CMAKE_BINARY_DIR}/package/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/package/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/package/copyright
              ${CMAKE_BINARY_DIR}/package/changelog.gz
        DESTINATION ${doc})

include(CPack)
