# What `cmake --install` installs, and the packages CPack makes of the same files:
# a .tar.gz and a Debian package, ravlin_<version>_<arch>.deb.
#
#   cmake -S . -B build/package -DRAVLIN_TESTS=OFF
#   cmake --build build/package
#   (cd build/package && cpack)
# tools/check-package builds and checks them.
include(GNUInstallDirs)

install(TARGETS ravlin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ravlin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The documents keep their places relative to each other, so that their links
# hold in the installed copy too; their directory is named after the program, as
# the package is, not after the project.
set(RAVLIN_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/ravlin)
install(FILES README.md DESTINATION ${RAVLIN_DOC_DIR})
install(FILES docs/REFERENCE.md docs/INTEGRATION.md DESTINATION ${RAVLIN_DOC_DIR}/docs)
# The listing filter of docs/INTEGRATION.md, for make rules and editors to call.
install(FILES tools/ravlin-errors.awk DESTINATION ${CMAKE_INSTALL_DATADIR}/ravlin)

set(CPACK_PACKAGE_NAME ravlin)
set(CPACK_PACKAGE_VENDOR "Talverin")
set(CPACK_PACKAGE_CONTACT "Talverin maintainers <maintainers@talverin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-pass Z80 cross-assembler")
set(CPACK_PACKAGE_DESCRIPTION
    "ravlin assembles one Z80 source file into an object file (Motorola S-records or Intel HEX) and a listing, and ends with an exit status that counts the lines with errors.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "TGZ;DEB")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# cpack takes the architecture from dpkg, the host's, unless it is set: the
# toolchain files of cmake/toolchains set it for their cross builds.
if(CMAKE_CROSSCOMPILING AND NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  message(WARNING "A cross build without CPACK_DEBIAN_PACKAGE_ARCHITECTURE: its Debian package "
                  "would be named for this machine. Pass e.g. -DCPACK_DEBIAN_PACKAGE_ARCHITECTURE=arm64.")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binary links against, as dpkg-shlibdeps finds them; a
# statically linked binary needs none.
find_program(RAVLIN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(RAVLIN_DPKG_SHLIBDEPS AND NOT RAVLIN_STATIC_LINK)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
