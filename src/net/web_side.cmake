# The table's web side (WebSocket peers and the browser page's files), on Boost.Beast. Its code lives in a
# module, libquindora-web.so, that a table loads when it opens its web side: a game that holds no table
# never loads it. Like the local-network module, it lies beside the game in the build tree and in
# lib/games/quindora of an install. Beast and Asio are headers only: the module needs no Boost library.
find_package(Boost 1.74 REQUIRED)

add_library(quindora_web MODULE ${CMAKE_CURRENT_SOURCE_DIR}/web_beast.cpp)
set_target_properties(quindora_web PROPERTIES
  PREFIX lib OUTPUT_NAME quindora-web LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(quindora_web PRIVATE ${PROJECT_SOURCE_DIR}/src)
# Asio's own threads are never used: the table's loop runs the context.
target_compile_definitions(quindora_web PRIVATE BOOST_ASIO_DISABLE_THREADS BOOST_BEAST_USE_STD_STRING_VIEW)
target_link_libraries(quindora_web PRIVATE Boost::headers)
target_link_options(quindora_web PRIVATE -Wl,-z,defs)
