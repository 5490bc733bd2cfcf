# The Debian package: `cpack -G DEB` in a build folder makes quindora_<version>_amd64.deb from the install
# rules (the game, its pack, menu entry, icon, AppStream entry, manual page, changelog and copyright
# file).

set(CPACK_PACKAGE_NAME quindora)
set(CPACK_PACKAGE_VENDOR "The Quindora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Latin-suited fishing card game against the computer")
# One string: the package's long description, wrapped as Debian shows it.
set(CPACK_PACKAGE_DESCRIPTION
    "You and a computer partner play against two computer opponents with a
40-card Latin-suited pack. A played card captures a table card of equal
value, or table cards that add up to its value; in the default mode an ace
takes the whole table. Three decks, two game modes, mouse play in a window
or full screen.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Installed folders get the usual modes whatever the umask of whoever builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quindora developers <quindora@quindora.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries the package needs are read from the binaries by dpkg-shlibdeps, never listed by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Tables on the local network are announced and found through an Avahi daemon where one runs; without
# it a table is joined by its address, so the daemon is only suggested.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS avahi-daemon)
# Debian keeps games in /usr/games; `cmake --install` keeps bin/ so that a ~/.local install is on PATH.
# The game finds its pack at ../share/quindora from either folder.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_games_folder.cmake)

include(CPack)
