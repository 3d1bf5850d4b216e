# The Debian package, made from the build folder with `cpack -G DEB`. It holds what
# `cmake --install` installs, laid out as Debian lays out a game (cmake/debian_layout.cmake).
set(CPACK_PACKAGE_NAME ruk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vettola Studios")
set(CPACK_PACKAGE_CONTACT "Vettola Studios <ruk@vettola-studios.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-player block-taking game for an 80x25 colour screen")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Fifteen blocks stand in a pyramid of five rows. In turn each player takes\n"
       "one or more blocks from the right-hand end of one row; whoever takes the\n"
       "last block loses. Around the match stand an animated title screen, a menu,\n"
       "the rules, the last ten winners and a farewell screen. The texts are\n"
       "Finnish with a few English lines.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The package's version is its changelog's newest entry: the game's version and a Debian
# revision, raised when only the packaging changes.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^ruk \\(${PROJECT_VERSION}-([0-9]+)\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: its newest entry is not of version ${PROJECT_VERSION}: ${newest}")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_1})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_layout.cmake)
include(CPack)
