# Layer rules: engine, core and the player pipeline never link Qt; nothing links the media libraries or SDL.

# Every source of a layer's folder and its sub-folders.
function(lumavid_layer_sources out dir)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

function(lumavid_check_layers)
    set(qt_free lumavid_base lumavid_engine lumavid_core)
    if(TARGET lumavid_playback)
        list(APPEND qt_free lumavid_playback)
    endif()
    foreach(target IN LISTS qt_free)
        get_target_property(libs ${target} LINK_LIBRARIES)
        if(libs MATCHES "Qt")
            message(FATAL_ERROR "${target} must not link Qt (links: ${libs})")
        endif()
    endforeach()
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
    foreach(dir IN LISTS subdirs)
        get_property(more DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        list(APPEND targets ${more})
    endforeach()
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(libs ${target} LINK_LIBRARIES)
        if(libs MATCHES "(^|;|-l)(av[a-z]+|sw[a-z]+|SDL2?|postproc)(;|$)")
            message(FATAL_ERROR "${target} links a media library directly; use the loader (links: ${libs})")
        endif()
    endforeach()
endfunction()

# The headers of the media-level layers (the engine and the player pipeline, both of which reach the
# media libraries through the loader) that the layers above them include must carry no media-library
# or SDL header. Each such header (found in the #include lines of the folders above) is compiled
# alone in a check unit that fails when one of those headers came along; the library `target` is
# not built before the check passes. A media or SDL header included directly above stops the
# configuration.
function(lumavid_check_public_headers target)
    set(above ${CMAKE_SOURCE_DIR}/src/core ${CMAKE_SOURCE_DIR}/src/app ${CMAKE_SOURCE_DIR}/src/cli
              ${CMAKE_SOURCE_DIR}/src/preview)
    set(headers "")
    foreach(dir IN LISTS above)
        lumavid_layer_sources(files ${dir})
        list(FILTER files EXCLUDE REGEX "/src/preview/pipeline/")
        foreach(file IN LISTS files)
            set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
            file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
            foreach(line IN LISTS lines)
                if(line MATCHES "[<\"](lib(av|sw|postproc)[a-z]*/|SDL2?[/_.])")
                    message(FATAL_ERROR "${file} includes a media or SDL header: ${line}")
                endif()
                if(line MATCHES "\"((engine|preview/pipeline)/[^\"]+\\.h)\"")
                    list(APPEND headers ${CMAKE_MATCH_1})
                endif()
            endforeach()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES headers)
    list(SORT headers)
    set(units "")
    foreach(header IN LISTS headers)
        string(MAKE_C_IDENTIFIER ${header} name)
        set(unit ${CMAKE_BINARY_DIR}/public-header-check/${name}.cpp)
        set(text "#include \"${header}\"\n"
                 "#if defined(AVUTIL_VERSION_H) || defined(AVUTIL_MACROS_H) || \\\n"
                 "    defined(AVUTIL_ATTRIBUTES_H) || defined(AVUTIL_AVCONFIG_H) || \\\n"
                 "    defined(SDL_stdinc_h_) || defined(SDL_platform_h_)\n"
                 "#error \"${header} brings media-library or SDL headers above the engine\"\n"
                 "#endif\n")
        string(CONCAT text ${text})
        file(CONFIGURE OUTPUT ${unit} CONTENT "${text}" @ONLY)
        list(APPEND units ${unit})
    endforeach()
    if(NOT units)
        return()
    endif()
    add_library(engine_public_headers_check OBJECT ${units})
    # The media headers are reachable here, so that a header pulling one in is caught by its guard.
    target_link_libraries(engine_public_headers_check PRIVATE lumavid_base media_headers)
    target_include_directories(engine_public_headers_check PRIVATE ${CMAKE_SOURCE_DIR}/src)
    add_dependencies(${target} engine_public_headers_check)
endfunction()
