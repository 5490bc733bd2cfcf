# Run by CPack between installing into its staging folder and building the package: moves the game from
# usr/bin to usr/games, where Debian keeps games.
foreach(staging IN ITEMS "${CPACK_TEMPORARY_DIRECTORY}" "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_PACKAGE_NAME}")
  if(EXISTS "${staging}/usr/bin/quindora")
    file(MAKE_DIRECTORY "${staging}/usr/games")
    file(RENAME "${staging}/usr/bin/quindora" "${staging}/usr/games/quindora")
    file(GLOB others "${staging}/usr/bin/*")
    if(NOT others)
      file(REMOVE_RECURSE "${staging}/usr/bin")
    endif()
    return()
  endif()
endforeach()
message(FATAL_ERROR "no usr/bin/quindora in the staging folder ${CPACK_TEMPORARY_DIRECTORY}")
