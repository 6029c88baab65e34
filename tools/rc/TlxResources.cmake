# tlx_add_resources(<target> <script.rc>... [INCLUDE_DIRS <dir>...])
#
# Compiles resource scripts with tlxrc at build time and links the generated source into <target>,
# whose static initialisation then registers the resources (FindResource, LoadString and the
# dialog, menu and icon calls read them). Scripts are UTF-8; headers, icons and bitmaps they name
# are found beside them or in INCLUDE_DIRS. For a static library the generated object goes to
# every program that links it, so that the linker cannot drop the registration.
function(tlx_add_resources target)
    cmake_parse_arguments(R "" "" "INCLUDE_DIRS" ${ARGN})
    set(scripts "")
    foreach(script ${R_UNPARSED_ARGUMENTS})
        get_filename_component(abs ${script} ABSOLUTE)
        list(APPEND scripts ${abs})
    endforeach()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
    set(includes "")
    foreach(dir ${R_INCLUDE_DIRS})
        get_filename_component(abs ${dir} ABSOLUTE)
        list(APPEND includes -I ${abs})
    endforeach()
    add_custom_command(
        OUTPUT ${out}
        COMMAND tlxrc -o ${out} -d ${out}.d ${includes} ${scripts}
        DEPENDS tlxrc ${scripts}
        DEPFILE ${out}.d
        COMMENT "Compiling resources for ${target}"
        VERBATIM)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "STATIC_LIBRARY")
        add_library(${target}_resources OBJECT ${out})
        target_link_libraries(${target}_resources PRIVATE tlx_win32)
        target_sources(${target} INTERFACE $<TARGET_OBJECTS:${target}_resources>)
        add_dependencies(${target} ${target}_resources)
    else()
        target_sources(${target} PRIVATE ${out})
    endif()
endfunction()
