# Run by CPack on the staged files before they are packed: Debian keeps games in /usr/games
# and its manual pages and changelogs compressed. The program finds its data as before: games/
# and bin/ stand side by side.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docs "${staged}/share/doc/ruk")
file(MAKE_DIRECTORY "${staged}/games")
file(RENAME "${staged}/bin/ruk" "${staged}/games/ruk")
file(REMOVE_RECURSE "${staged}/bin")  # empty now

# gzip_staged FILE: compressed as Debian wants it, -9 and with no name or time inside.
function(gzip_staged file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${file} failed: ${status}")
  endif()
endfunction()
gzip_staged("${staged}/share/man/man6/ruk.6")
file(COPY_FILE "${CMAKE_CURRENT_LIST_DIR}/debian/changelog" "${docs}/changelog.Debian")
gzip_staged("${docs}/changelog.Debian")

# Debian keeps a package's licence in its machine-readable copyright file, so LICENSE becomes
# that file: the same text, its notice lifted into the header.
file(READ "${docs}/LICENSE" licence)
file(REMOVE "${docs}/LICENSE")
if(NOT licence MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE is not the MIT licence with one copyright line")
endif()
set(holders "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n\n" "\n.\n" text "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " text " ${text}")
file(WRITE "${docs}/copyright"
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: RUK\n"
     "Upstream-Contact: ${CPACK_PACKAGE_CONTACT}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${holders}\n"
     "License: Expat\n"
     "\n"
     "License: Expat\n"
     "${text}\n")
