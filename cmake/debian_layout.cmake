# Run by CPack on the staged files before they are packed: Debian keeps games in /usr/games
# and its manual pages compressed. The program finds its data as before: games/ and bin/
# stand side by side.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(MAKE_DIRECTORY "${staged}/games")
file(RENAME "${staged}/bin/ruk" "${staged}/games/ruk")
file(REMOVE_RECURSE "${staged}/bin")  # empty now
execute_process(COMMAND gzip -9nf "${staged}/share/man/man6/ruk.6" RESULT_VARIABLE gzip_status)
if(NOT gzip_status EQUAL 0)
  message(FATAL_ERROR "gzip of the manual page failed: ${gzip_status}")
endif()
