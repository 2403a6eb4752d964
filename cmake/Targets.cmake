# The few commands that the folders' CMakeLists.txt files are written in.

# The standard headers that nearly every source reads; parsing them once halves the build.
set(VYR_PRECOMPILED_HEADERS <algorithm> <array> <atomic> <cmath> <memory> <mutex> <optional> <span> <string>
                            <unordered_map> <vector>)

# Adds sources to the device library.
function(vyr_sources)
    target_sources(VyrDevices PRIVATE ${ARGN})
endfunction()

# vyr_add_plugin(<name> <source>...): a loadable module, named <name>.dll as the hub's tables have it.
function(vyr_add_plugin name)
    add_library(${name} MODULE ${ARGN})
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll")
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/plugins)
    target_link_libraries(${name} PRIVATE VyrDevices)
    add_dependencies(plugins ${name})
    if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/plugins")
        install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    endif()
endfunction()

# vyr_add_tests(<area> <source>...): the program <area>_tests, whose tests carry the area as their label.
# Under ThreadSanitizer only the files named *ThreadsTest.cpp are built.
function(vyr_add_tests area)
    set(sources ${ARGN})
    if(VYR_SANITIZE STREQUAL "thread")
        list(FILTER sources INCLUDE REGEX "ThreadsTest\\.cpp$|\\.h$")
    endif()
    add_executable(${area}_tests ${PROJECT_SOURCE_DIR}/tests/support/Main.cpp ${sources})
    target_link_libraries(${area}_tests PRIVATE test_support)
    target_precompile_headers(${area}_tests REUSE_FROM test_support)
    add_dependencies(${area}_tests plugins)
    add_dependencies(tests ${area}_tests)
    gtest_discover_tests(${area}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES LABELS ${area} TIMEOUT 300)
endfunction()
