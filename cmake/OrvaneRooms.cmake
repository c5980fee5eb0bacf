# What a target may include. Every include names its file from the top of the
# tree ("support/version.h"), but no target has the top of the tree on its
# include path: each has a folder of its own in the build tree that holds
# links to its own rooms and files alone, and reaches the rest through the
# targets it links. An include of anything else fails to build.

# orvane_rooms(TARGET PUBLIC|PRIVATE|INTERFACE PATH...): TARGET may include
# the files at PATH (folders or files, from the top of the tree), and so may
# what links it, unless PRIVATE. A path not in the tree stops CMake.
function(orvane_rooms target scope)
    string(TOLOWER ${scope} kind)
    set(view ${CMAKE_BINARY_DIR}/rooms/${target}/${kind})
    # A path taken off the list leaves no link behind.
    file(REMOVE_RECURSE ${view})
    foreach(path IN LISTS ARGN)
        if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
            message(FATAL_ERROR "orvane_rooms(${target}): no ${path} in the tree")
        endif()
        get_filename_component(folder ${view}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${view}/${path} SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} ${view})
endfunction()
