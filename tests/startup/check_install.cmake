# Installs into a scratch prefix and checks that every file lands where desktops, man and FindPack look.
# Usage: cmake -DBUILD_DIR=... -DPREFIX=... -DWITH_GAME=0|1 -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
set(components desktop doc)
if(WITH_GAME)
  list(APPEND components game)
endif()
foreach(component IN LISTS components)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component ${component}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "installing the ${component} files failed")
  endif()
endforeach()

set(expected share/applications/quindora.desktop share/icons/hicolor/scalable/apps/quindora.svg
  share/metainfo/invalid.quindora.quindora.metainfo.xml share/man/man6/quindora.6.gz share/doc/quindora/copyright
  share/doc/quindora/changelog.gz share/doc/quindora/README.md)
if(WITH_GAME)
  list(APPEND expected bin/quindora share/quindora/res078.pak share/quindora/res078-2x.pak
    lib/games/quindora/libquindora-options.so lib/games/quindora/libquindora-lan.so
    lib/games/quindora/libquindora-web.so lib/systemd/system/quindora-serve.service
    share/locale/el/LC_MESSAGES/quindora.mo share/locale/it/LC_MESSAGES/quindora.mo)
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The menu entry starts the installed program by name and shows the installed icon.
file(STRINGS ${PREFIX}/share/applications/quindora.desktop entry)
foreach(line "Exec=quindora" "Icon=quindora" "Type=Application")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "quindora.desktop lacks the line ${line}")
  endif()
endforeach()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${PREFIX}/share/applications/quindora.desktop
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate refuses quindora.desktop")
  endif()
endif()

if(WITH_GAME)
  execute_process(COMMAND ${PREFIX}/bin/quindora --version OUTPUT_VARIABLE version RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT version STREQUAL "quindora 2.0.0\n")
    message(FATAL_ERROR "the installed game says \"${version}\" (status ${status}) to --version")
  endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
