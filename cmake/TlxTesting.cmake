# Test helpers: one GoogleTest executable per library, labelled by its folder.
option(TLX_BUILD_TESTS "Build the test executables" ON)
if(TLX_BUILD_TESTS)
    enable_testing()
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()

# tlx_add_test(<name> LABEL <folder> SOURCES ... LIBS ...)
function(tlx_add_test name)
    cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
    # The folders go into a generated source (see tests/support/TestPaths.h), not the compile commands.
    set(paths ${CMAKE_CURRENT_BINARY_DIR}/${name}_paths.cpp)
    file(GENERATE OUTPUT ${paths} CONTENT "namespace testpaths {
extern const char* const binaryDir = \"${CMAKE_CURRENT_BINARY_DIR}\";
extern const char* const rcFixtures = \"${CMAKE_SOURCE_DIR}/tests/tools/rc\";
extern const char* const mpegdemuxLibrary = \"$<$<TARGET_EXISTS:mpegdemux>:$<TARGET_FILE:mpegdemux>>\";
extern const char* const mplexHelper = \"$<$<TARGET_EXISTS:tlxmplex>:$<TARGET_FILE:tlxmplex>>\";
}
")
    # Compiled into every test program (not taken from a library), so that its settings are always private.
    add_executable(${name} ${T_SOURCES} ${paths} ${CMAKE_SOURCE_DIR}/tests/support/PrivateSettings.cpp)
    target_link_libraries(${name} PRIVATE ${T_LIBS} tlx_test_support GTest::gmock GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${T_LABEL}
                         DISCOVERY_TIMEOUT 60)
endfunction()

# tlx_add_window_manager_run(<test executable> <label> <gtest filter>): the executable's tests on a
# virtual screen run once more with a light window manager on that screen (the discovered tests run
# them without one), as one ctest entry labelled <label> and window-manager. A test that still fails
# there is left out by the filter ("-" part) and named where the run is added. Being long, it starts among
# the first where tests run at once (COST), so that it does not run alone at the end.
function(tlx_add_window_manager_run name label filter)
    add_test(NAME ${name}_window_manager COMMAND ${name} --gtest_filter=${filter})
    set_tests_properties(${name}_window_manager PROPERTIES LABELS "${label};window-manager"
                         ENVIRONMENT "TLX_TEST_WINDOW_MANAGER=openbox" TIMEOUT 900 COST 1000)
endfunction()
