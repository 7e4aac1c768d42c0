# What `cmake --install` lays out besides the targets (pkg-config file, CMake
# package configuration, the packages' documents) and the three Debian
# packages CPack cuts from it, one per install component:
#   lib   -> libr20-0    the shared library (and what it loads at run time)
#   dev   -> libr20-dev  header, unversioned link, r20.pc, CMake package
#   tools -> r20-tools   r20-host, r20-plant, their manual pages, the desktop
#                        launcher (install() rules without COMPONENT land here)
include(CMakePackageConfigHelpers)

set(R20_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/r20)
set(R20_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The packages' maintainer: Debian's own settings of the packager when given
# (DEBFULLNAME, DEBEMAIL), otherwise the checkout's git identity, which is
# the team's. Set R20_DEB_MAINTAINER to name someone else.
set(_r20_maintainer "")
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(_r20_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.name WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE _r20_git_name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.email WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE _r20_git_email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(_r20_git_name AND _r20_git_email)
      set(_r20_maintainer "${_r20_git_name} <${_r20_git_email}>")
    endif()
  endif()
endif()
set(R20_DEB_MAINTAINER "${_r20_maintainer}" CACHE STRING
  "Maintainer field of the Debian packages, \"Name <address>\" (default: DEBFULLNAME <DEBEMAIL>, else git's user.name <user.email>)")
if(NOT R20_DEB_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(WARNING "R20_DEB_MAINTAINER is \"${R20_DEB_MAINTAINER}\", not \"Name <address>\": "
    "set it (or DEBFULLNAME and DEBEMAIL) before building the Debian packages")
endif()
set(R20_COPYRIGHT_HOLDER "the R20 developers" CACHE STRING "Copyright holder named in the packages' copyright file")

# pkg-config file: written at install time, for the prefix installed to
# (CPack installs to /usr), so that its paths are the plain ones
# (-I/usr/include/r20). A staged tree is read with PKG_CONFIG_SYSROOT_DIR.
set(R20_PC_PREFIX "@R20_PC_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/r20.pc.in ${PROJECT_BINARY_DIR}/r20.pc.in @ONLY)
install(CODE "
  set(R20_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(_pc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${R20_PKGCONFIG_DIR}/r20.pc\")
  message(STATUS \"Installing: \${_pc}\")
  configure_file(\"${PROJECT_BINARY_DIR}/r20.pc.in\" \"\${_pc}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_pc}\")" COMPONENT dev)

# CMake package: relocatable (paths relative to the file itself).
install(EXPORT r20Targets NAMESPACE r20:: DESTINATION ${R20_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/r20Config.cmake.in
  ${PROJECT_BINARY_DIR}/r20Config.cmake
  INSTALL_DESTINATION ${R20_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/r20ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/r20Config.cmake ${PROJECT_BINARY_DIR}/r20ConfigVersion.cmake
  DESTINATION ${R20_CMAKE_DIR} COMPONENT dev)

# Each package's copyright and changelog (compressed without a time stamp,
# so that two builds of one version give the same bytes).
set(R20_DEB_DIR ${CMAKE_CURRENT_LIST_DIR}/deb)
configure_file(${R20_DEB_DIR}/copyright.in ${PROJECT_BINARY_DIR}/deb/copyright @ONLY)
configure_file(${R20_DEB_DIR}/changelog.in ${PROJECT_BINARY_DIR}/deb/changelog @ONLY)
file(STRINGS ${PROJECT_BINARY_DIR}/deb/changelog _r20_changelog_top LIMIT_COUNT 1)
if(NOT _r20_changelog_top MATCHES "^r20 \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/deb/changelog.in does not start with version ${PROJECT_VERSION}: "
    "add an entry for it")
endif()
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/deb/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_BINARY_DIR}/deb/changelog > ${PROJECT_BINARY_DIR}/deb/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/deb/changelog VERBATIM)
add_custom_target(r20_deb_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/deb/changelog.gz)

set(R20_DEB_LIB_NAME libr20-${PROJECT_VERSION_MAJOR})
foreach(_comp_pkg lib:${R20_DEB_LIB_NAME} dev:libr20-dev tools:r20-tools)
  string(REPLACE ":" ";" _comp_pkg ${_comp_pkg})
  list(GET _comp_pkg 0 _comp)
  list(GET _comp_pkg 1 _pkg)
  install(FILES ${PROJECT_BINARY_DIR}/deb/copyright ${PROJECT_BINARY_DIR}/deb/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${_pkg} COMPONENT ${_comp})
  # lintian's info-level notes that stay, each with its reason in the file.
  install(FILES ${R20_DEB_DIR}/${_pkg}.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${_pkg} COMPONENT ${_comp})
endforeach()

# The library package's Depends: the shared libraries libr20.so links, as
# dpkg-shlibdeps names them, read at packaging time from the built library
# (CPack's own pass would also add ldconfig calls to maintainer scripts,
# where the ldconfig trigger below does that job).
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/R20CPackProject.cmake CONTENT "
if(CPACK_GENERATOR STREQUAL \"DEB\")
  set(_work \"${PROJECT_BINARY_DIR}/deb/shlibdeps\")
  file(REMOVE_RECURSE \"\${_work}\")
  file(WRITE \"\${_work}/debian/control\" \"\")
  execute_process(COMMAND dpkg-shlibdeps -O \"$<TARGET_FILE:r20>\"
    WORKING_DIRECTORY \"\${_work}\" OUTPUT_VARIABLE _subst RESULT_VARIABLE _rc ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0 OR NOT _subst MATCHES \"shlibs:Depends=([^\\n]*)\")
    message(FATAL_ERROR \"dpkg-shlibdeps on libr20.so failed: \${_err}\")
  endif()
  set(CPACK_DEBIAN_LIB_PACKAGE_DEPENDS \"\${CMAKE_MATCH_1}, \${CPACK_DEBIAN_LIB_PACKAGE_DEPENDS}\")
endif()
")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/R20CPackProject.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME r20)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${R20_DEB_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL lib dev tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Debug information stays in the build; the packages carry stripped binaries.
set(CPACK_STRIP_FILES ON)
# Control files 0644, maintainer scripts 0755, as dpkg expects.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_LIB_PACKAGE_NAME ${R20_DEB_LIB_NAME})
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
# What libr20.so loads at run time, invisible to dpkg-shlibdeps: the Qt SQL
# driver plugins and the fonts the document is set in. Printing goes to
# CUPS; the Qt dialogs speak Portuguese with Qt's translations.
set(CPACK_DEBIAN_LIB_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, fonts-liberation2, fontconfig")
set(CPACK_DEBIAN_LIB_PACKAGE_SUGGESTS "cups, qt6-translations-l10n")
set(CPACK_DEBIAN_LIB_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA
  ${R20_DEB_DIR}/triggers ${R20_DEB_DIR}/shlibs ${PROJECT_BINARY_DIR}/deb/symbols)
configure_file(${R20_DEB_DIR}/libr20-0.symbols ${PROJECT_BINARY_DIR}/deb/symbols COPYONLY)
set(CPACK_DEBIAN_LIB_DESCRIPTION "traceability report of a meat plant's deboning (library)
R20 is the traceability summary of the deboning production of a
meat-processing plant: per production order, what left the deboning room
and which carcasses went into it, on screen, on paper, as PDF/A or as a
spreadsheet, from a plant database on SQLite or PostgreSQL.

This package holds the shared library libr20.so.0 that a host program loads
and drives through its C exports.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libr20-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${R20_DEB_LIB_NAME} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "pkg-config, cmake")
set(CPACK_DEBIAN_DEV_DESCRIPTION "traceability report of a meat plant's deboning (development files)
R20 is the traceability summary of the deboning production of a
meat-processing plant, as a shared library driven through C exports.

This package holds what a host program is built with: the header
r20_exports.h with its reference, the unversioned link libr20.so, the
pkg-config file r20.pc and the CMake package r20.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME r20-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION misc)
# r20-host loads the library with dlopen: dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${R20_DEB_LIB_NAME} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SUGGESTS "cups")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "traceability report of a meat plant's deboning (programs)
R20 is the traceability summary of the deboning production of a
meat-processing plant, as a shared library driven through C exports.

This package holds r20-host, which opens the report or writes it as PDF,
spreadsheet or print job from the command line; r20-sign, which signs
an R20 document digitally as its supervisor or inspector (PKCS#12 files or
tokens through NSS) and checks its signatures; and r20-plant, which
creates plant databases on SQLite or PostgreSQL, empty or filled with a
demo plant.")
include(CPack)
