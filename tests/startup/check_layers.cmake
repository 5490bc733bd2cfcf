# The one-way arrows between the source folders: the card rules and the engine (and the drawing) never
# include program start-up, and the rules, the engine and the network play include nothing of SDL, GTK or
# the layers above.
# Usage: cmake -DSOURCE_DIR=<src> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

# folder | includes it must not have (a regular expression on the included name)
set(rules_forbidden "^(startup|game|render|platform|resources)/|^SDL|^gtk/|^gdk/")
set(game_forbidden "^(startup|render|platform|resources)/|^SDL|^gtk/|^gdk/")
set(render_forbidden "^startup/|^gtk/|^gdk/")
set(net_forbidden "^(startup|render|platform|resources)/|^SDL|^gtk/|^gdk/")
set(platform_forbidden "^(startup|game|render|resources)/|^gtk/|^gdk/")

set(found "")
foreach(folder rules game net render platform)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" included "${line}")
      if(included MATCHES "${${folder}_forbidden}")
        file(RELATIVE_PATH where ${SOURCE_DIR} ${source})
        string(APPEND found "\n  src/${where} includes ${included}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Includes against the direction of the layers:${found}")
endif()
