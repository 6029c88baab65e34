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
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE TLX_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
                                               TLX_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${T_LABEL}
                         DISCOVERY_TIMEOUT 60)
endfunction()
