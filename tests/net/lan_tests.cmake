# Tables on the local network: the loader and its quiet failures (no daemon, no module) in the normal
# run, and a real announce-and-browse inside a network namespace of the test's own.
add_executable(quindora_lan_tests ${CMAKE_CURRENT_SOURCE_DIR}/lan_discovery_test.cpp)
target_link_libraries(quindora_lan_tests PRIVATE quindora_lan_loader GTest::gtest_main GTest::gmock)
target_compile_definitions(quindora_lan_tests PRIVATE QUINDORA_LAN_MODULE="$<TARGET_FILE:quindora_lan>")
add_dependencies(quindora_lan_tests quindora_lan)
gtest_discover_tests(quindora_lan_tests DISCOVERY_TIMEOUT 60)

add_executable(quindora_lan_probe ${CMAKE_CURRENT_SOURCE_DIR}/lan_probe.cpp)
target_link_libraries(quindora_lan_probe PRIVATE quindora_lan_loader quindora_net)
add_dependencies(quindora_lan_probe quindora_lan)
# The daemon is Debian's, laid out (never installed) in the project's .cache folder by
# scripts/ensure-avahi-daemon.sh, which scripts/ensure-deps.sh --test runs.
add_test(NAME net.lan_announce_and_browse
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/lan_namespace_test.sh $<TARGET_FILE:quindora_lan_probe>
          $<TARGET_FILE:quindora_lan> ${PROJECT_SOURCE_DIR}/.cache/avahi-daemon)
set_tests_properties(net.lan_announce_and_browse PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 90)

# The game itself never links Avahi or the D-Bus library under it: they come with the module, when asked.
if(TARGET quindora)
  add_test(NAME net.game_links_no_avahi
    COMMAND bash -c "readelf -d \"$0\" >/dev/null || exit 1; ! readelf -d \"$0\" | grep -E 'NEEDED.*lib(avahi|dbus)'"
            $<TARGET_FILE:quindora>)
endif()
