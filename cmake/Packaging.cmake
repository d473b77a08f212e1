# What `cmake --install` installs, and the packages CPack makes of the same files:
# a .tar.gz and a Debian package, ravlin_<version>_<arch>.deb; for Windows a .zip.
#
#   cmake -S . -B build/package -DRAVLIN_TESTS=OFF -DRAVLIN_STATIC_LINK=ON
#   cmake --build build/package
#   (cd build/package && cpack)
# tools/check-package builds and checks them.
include(GNUInstallDirs)

install(TARGETS ravlin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The language server, where it is built (editors/lsp: where nlohmann_json is
# found), with its manual page below and the documents that describe it.
if(TARGET ravlin-lsp)
  install(TARGETS ravlin-lsp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(RAVLIN_MAN_PAGES ravlin.1 ravlin-lsp.1)
else()
  set(RAVLIN_MAN_PAGES ravlin.1)
endif()
# The documents keep their places relative to each other, so that their links
# hold in the installed copy too; their directory is named after the program, as
# the package is, not after the project.
set(RAVLIN_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/ravlin)
install(FILES README.md DESTINATION ${RAVLIN_DOC_DIR})
install(FILES docs/REFERENCE.md docs/INTEGRATION.md DESTINATION ${RAVLIN_DOC_DIR}/docs)
if(TARGET ravlin-lsp)
  install(FILES docs/EDITORS.md docs/HINTS.md docs/T-STATES.md DESTINATION ${RAVLIN_DOC_DIR}/docs)
endif()
# The listing filter of docs/INTEGRATION.md, for make rules and editors to call.
install(FILES tools/ravlin-errors.awk DESTINATION ${CMAKE_INSTALL_DATADIR}/ravlin)

# The playground (web/, built by tools/build-playground): static files that any
# web server can serve, installed where it has been built. It is taken as it
# stands at configure time, so configure again after building it.
set(RAVLIN_PLAYGROUND_DIR ${PROJECT_SOURCE_DIR}/build/wasm/playground CACHE PATH
    "The built playground to install in share/ravlin/playground, where it holds index.html and ravlin.wasm")
set(RAVLIN_PLAYGROUND_FILES index.html boot.js main.js worker.js playground.css ravlin.js ravlin.wasm)
set(RAVLIN_PLAYGROUND_BUILT ON)
foreach(file ${RAVLIN_PLAYGROUND_FILES})
  if(NOT EXISTS ${RAVLIN_PLAYGROUND_DIR}/${file})
    set(RAVLIN_PLAYGROUND_BUILT OFF)
  endif()
endforeach()
if(WIN32)
  message(STATUS "Playground: off, the Windows .zip holds the command alone")
elseif(RAVLIN_PLAYGROUND_BUILT)
  message(STATUS "Playground: on, from ${RAVLIN_PLAYGROUND_DIR}")
  list(TRANSFORM RAVLIN_PLAYGROUND_FILES PREPEND ${RAVLIN_PLAYGROUND_DIR}/)
  install(FILES ${RAVLIN_PLAYGROUND_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/ravlin/playground)
  install(FILES docs/PLAYGROUND.md docs/playground.png DESTINATION ${RAVLIN_DOC_DIR}/docs)
else()
  message(STATUS "Playground: off, ${RAVLIN_PLAYGROUND_DIR} holds no built playground (tools/build-playground)")
endif()

# The files a Debian package needs, made in the build tree; `cmake --install`
# installs them too, so that every installation holds the same files.
set(RAVLIN_PACKAGING_DIR ${CMAKE_CURRENT_BINARY_DIR}/packaging)

# The copyright file, machine-readable (DEP-5), with the holder and the text of
# LICENSE: each line of the text indented by one blank, an empty line as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE RAVLIN_LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" RAVLIN_MATCH "${RAVLIN_LICENSE}")
string(FIND "${RAVLIN_LICENSE}" "Permission is hereby granted" RAVLIN_TEXT_START)
if(NOT RAVLIN_MATCH OR RAVLIN_TEXT_START EQUAL -1)
  message(FATAL_ERROR "LICENSE has no \"Copyright (c) \" line or no \"Permission is hereby granted\"")
endif()
set(RAVLIN_COPYRIGHT "${CMAKE_MATCH_1}")
string(SUBSTRING "${RAVLIN_LICENSE}" ${RAVLIN_TEXT_START} -1 RAVLIN_LICENSE_TEXT)
string(STRIP "${RAVLIN_LICENSE_TEXT}" RAVLIN_LICENSE_TEXT)
string(REPLACE "\n" "\n " RAVLIN_LICENSE_TEXT " ${RAVLIN_LICENSE_TEXT}")
# Twice, for two empty lines in a row.
string(REPLACE "\n \n" "\n .\n" RAVLIN_LICENSE_TEXT "${RAVLIN_LICENSE_TEXT}")
string(REPLACE "\n \n" "\n .\n" RAVLIN_LICENSE_TEXT "${RAVLIN_LICENSE_TEXT}")
configure_file(packaging/copyright.in ${RAVLIN_PACKAGING_DIR}/copyright @ONLY)
install(FILES ${RAVLIN_PACKAGING_DIR}/copyright DESTINATION ${RAVLIN_DOC_DIR})

# The man pages and the changelog compressed as Debian installs them, with
# gzip -n -9: no file name and no time stamp in them, so that every build makes
# the same bytes. Without gzip they are installed as they are.
find_program(RAVLIN_GZIP gzip)
find_program(RAVLIN_GROFF groff)
if(WIN32)
  # Windows has no man: the manual page goes into the .zip as plain text (as
  # its source where groff is missing), beside the licence.
  install(FILES LICENSE DESTINATION ${RAVLIN_DOC_DIR})
  if(RAVLIN_GROFF)
    add_custom_command(
      OUTPUT ${RAVLIN_PACKAGING_DIR}/ravlin.1.txt
      COMMAND ${RAVLIN_GROFF} -man -Tascii -P-cbou -ww ${PROJECT_SOURCE_DIR}/ravlin.1
              > ${RAVLIN_PACKAGING_DIR}/ravlin.1.txt
      DEPENDS ${PROJECT_SOURCE_DIR}/ravlin.1
      COMMENT "Rendering ravlin.1 as text")
    add_custom_target(ravlin_manual_text ALL DEPENDS ${RAVLIN_PACKAGING_DIR}/ravlin.1.txt)
    add_dependencies(ravlin ravlin_manual_text)
    install(FILES ${RAVLIN_PACKAGING_DIR}/ravlin.1.txt DESTINATION ${RAVLIN_DOC_DIR})
  else()
    install(FILES ravlin.1 DESTINATION ${RAVLIN_DOC_DIR})
  endif()
elseif(RAVLIN_GZIP)
  set(RAVLIN_COMPRESSED)
  foreach(source ${RAVLIN_MAN_PAGES} packaging/changelog)
    get_filename_component(name ${source} NAME)
    add_custom_command(
      OUTPUT ${RAVLIN_PACKAGING_DIR}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${RAVLIN_PACKAGING_DIR}/${name}
      COMMAND ${RAVLIN_GZIP} -n -9 -f ${RAVLIN_PACKAGING_DIR}/${name}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
      COMMENT "Compressing ${source}"
      VERBATIM)
    list(APPEND RAVLIN_COMPRESSED ${RAVLIN_PACKAGING_DIR}/${name}.gz)
  endforeach()
  add_custom_target(ravlin_compressed_docs ALL DEPENDS ${RAVLIN_COMPRESSED})
  # Built with ravlin, so that a build of the ravlin target alone can be installed.
  add_dependencies(ravlin ravlin_compressed_docs)
  foreach(page ${RAVLIN_MAN_PAGES})
    install(FILES ${RAVLIN_PACKAGING_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  install(FILES ${RAVLIN_PACKAGING_DIR}/changelog.gz DESTINATION ${RAVLIN_DOC_DIR})
else()
  install(FILES ${RAVLIN_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES packaging/changelog DESTINATION ${RAVLIN_DOC_DIR})
endif()

# lintian's statically-linked-binary tag, with the reason in the file, for the
# statically linked ravlin the packages are built with, and for ravlin-lsp where
# it is built (an override for a file the package lacks is itself reported).
if(RAVLIN_STATIC_LINK AND NOT WIN32)
  if(TARGET ravlin-lsp)
    file(READ ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides RAVLIN_OVERRIDES)
    file(READ ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides-lsp RAVLIN_OVERRIDES_LSP)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
                 ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides-lsp)
    file(WRITE ${RAVLIN_PACKAGING_DIR}/lintian-overrides "${RAVLIN_OVERRIDES}${RAVLIN_OVERRIDES_LSP}")
    install(FILES ${RAVLIN_PACKAGING_DIR}/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ravlin)
  else()
    install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
            RENAME ravlin)
  endif()
endif()

set(CPACK_PACKAGE_NAME ravlin)
set(CPACK_PACKAGE_VENDOR "Talverin")
set(CPACK_PACKAGE_CONTACT "Talverin maintainers <maintainers@talverin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-pass Z80 cross-assembler")
# The Debian package's extended description: its lines as they are, each under
# 80 columns.
set(CPACK_PACKAGE_DESCRIPTION [=[
ravlin assembles one Z80 source file, written with Zilog's mnemonics, into
an object file (Motorola S-records or Intel HEX) and a listing. It accepts
every documented Z80 instruction and a few directives for data, storage,
symbols and the listing, asks nothing, and ends with an exit status that
counts the lines with errors, for make rules and build scripts.]=])
# One more line where the package holds the language server.
if(TARGET ravlin-lsp)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\nIt comes with ravlin-lsp, a language server for editors.")
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR "TGZ;DEB")
endif()
set(CPACK_STRIP_FILES ON)
# The .tar.gz holds bin/ and share/ at its top, to be unpacked into a prefix.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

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
