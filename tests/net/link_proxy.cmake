# The link-fault proxy: a library for tests, the quindora-link-proxy command for tests and benchmarks that
# run whole processes (built here, never installed), and its own test against a UDP echo on loopback.
add_library(quindora_link_proxy STATIC ${CMAKE_CURRENT_SOURCE_DIR}/link_proxy.cpp)
target_include_directories(quindora_link_proxy PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(quindora_link_proxy PUBLIC Threads::Threads)

add_executable(quindora_link_proxy_command ${CMAKE_CURRENT_SOURCE_DIR}/link_proxy_main.cpp)
set_target_properties(quindora_link_proxy_command PROPERTIES OUTPUT_NAME quindora-link-proxy)
target_link_libraries(quindora_link_proxy_command PRIVATE quindora_link_proxy)

add_executable(quindora_link_proxy_tests ${CMAKE_CURRENT_SOURCE_DIR}/link_proxy_test.cpp)
target_link_libraries(quindora_link_proxy_tests PRIVATE quindora_link_proxy GTest::gtest_main GTest::gmock)
gtest_discover_tests(quindora_link_proxy_tests DISCOVERY_TIMEOUT 60)

# The command refuses an address off loopback with a message and a failing status, and binds nothing.
add_test(NAME net.link_proxy_refuses_other_addresses
  COMMAND bash -c "! \"$0\" --to 9 --server 192.168.1.10 2>&1 | grep -q 'not a loopback address' && exit 1; \"$0\" --to 9 --server 192.168.1.10 >/dev/null 2>&1 && exit 1; exit 0"
          $<TARGET_FILE:quindora_link_proxy_command>)
