# Tables on the local network (DNS-SD). Avahi's client library and the D-Bus library under it are large,
# so the game never links them: they live in a module, libquindora-lan.so, that the game and the options
# window load at run time only when a table is announced or looked for. Like the options window's module,
# it lies beside the game in the build tree and in lib/games/quindora of an install.
pkg_check_modules(AVAHI_CLIENT REQUIRED IMPORTED_TARGET avahi-client)
find_package(Threads REQUIRED)

# The loader: plain C++ and dlopen, linked by whoever may announce or browse.
add_library(quindora_lan_loader STATIC ${CMAKE_CURRENT_SOURCE_DIR}/lan_discovery.cpp)
target_include_directories(quindora_lan_loader PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quindora_lan_loader PUBLIC quindora_module_loader Threads::Threads quindora_i18n)
set_target_properties(quindora_lan_loader PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(quindora_lan MODULE ${CMAKE_CURRENT_SOURCE_DIR}/lan_avahi.cpp)
set_target_properties(quindora_lan PROPERTIES
  PREFIX lib OUTPUT_NAME quindora-lan LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(quindora_lan PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(quindora_lan PRIVATE PkgConfig::AVAHI_CLIENT Threads::Threads quindora_i18n)
target_link_options(quindora_lan PRIVATE -Wl,-z,defs)
