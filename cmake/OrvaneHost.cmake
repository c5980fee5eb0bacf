# Stand-in host programs: one source, with a module-definition file that decides
# which BKA_ entry points each program exports.

# The host's entry points, from the list that the plug-in's table is built from
# (frame/host_api_entries.inc), in its order, in ORVANE_HOST_ENTRY_POINTS.
# A change to the list runs CMake again.
set(host_entry_list ${PROJECT_SOURCE_DIR}/frame/host_api_entries.inc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${host_entry_list})
file(STRINGS ${host_entry_list} host_entry_lines REGEX "^HOST_ENTRY_POINT\\(")
foreach(line IN LISTS host_entry_lines)
    if(NOT line MATCHES "^HOST_ENTRY_POINT\\((BKA_[A-Za-z0-9_]+), [A-Za-z_]+, (Required|Optional|Versioned), [0-9]+\\)$")
        message(FATAL_ERROR "${host_entry_list}: a line not of the list's form: ${line}")
    endif()
    list(APPEND ORVANE_HOST_ENTRY_POINTS ${CMAKE_MATCH_1})
endforeach()

# orvane_add_host(TARGET SOURCES FILE... [WITHOUT NAME...]): a host program that
# exports the host's entry points except the named ones. The two entry points the
# plug-in calls have code of their own; every other name is the one shared stub.
function(orvane_add_host target)
    cmake_parse_arguments(HOST "" "" "SOURCES;WITHOUT" ${ARGN})
    set(def "EXPORTS\n")
    foreach(name IN LISTS ORVANE_HOST_ENTRY_POINTS)
        if(name STREQUAL BKA_GetWindowHandles)
            set(symbol ${name}@16)
        elseif(name STREQUAL BKA_GetVersion)
            set(symbol ${name}@0)
        else()
            set(symbol HostStub@0)
        endif()
        if(NOT name IN_LIST HOST_WITHOUT)
            string(APPEND def "    ${name} = ${symbol}\n")
        endif()
    endforeach()
    set(def_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
    file(CONFIGURE OUTPUT ${def_file} CONTENT "${def}")

    # CMake hands a .def file to the linker only for DLLs; a program needs it named.
    add_executable(${target} ${HOST_SOURCES})
    target_link_options(${target} PRIVATE ${def_file})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${def_file})
    # The entry points' code; what the program itself needs it links itself.
    target_link_libraries(${target} PRIVATE orvane_host_entry_points orvane_warnings)
    # The plug-in is loaded from beside the host program.
    add_dependencies(${target} Orvane)
endfunction()
