# What `cmake --install` lays out besides the targets (pkg-config file, CMake
# package configuration) and the Debian package CPack builds from it.
include(CMakePackageConfigHelpers)

set(R20_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/r20)
set(R20_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

file(RELATIVE_PATH R20_PC_TO_PREFIX /${R20_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" R20_PC_TO_PREFIX "${R20_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/r20.pc.in ${PROJECT_BINARY_DIR}/r20.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/r20.pc DESTINATION ${R20_PKGCONFIG_DIR})

install(EXPORT r20Targets NAMESPACE r20:: DESTINATION ${R20_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/r20Config.cmake.in
  ${PROJECT_BINARY_DIR}/r20Config.cmake
  INSTALL_DESTINATION ${R20_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/r20ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/r20Config.cmake ${PROJECT_BINARY_DIR}/r20ConfigVersion.cmake
  DESTINATION ${R20_CMAKE_DIR})

# One package: the library, its header and the two programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME r20)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "R20 maintainers <r20@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "R20 traceability report of the meat plant")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The shared libraries the binaries link come from dpkg-shlibdeps; what Qt
# loads at run time (the SQL driver plugins) and the fonts the document is
# set in are invisible to it and named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, fonts-liberation2, fontconfig")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups")
# Debug information stays in the build; the package carries stripped binaries.
set(CPACK_STRIP_FILES ON)
# Multiarch library folder: ldconfig runs on install.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
include(CPack)
