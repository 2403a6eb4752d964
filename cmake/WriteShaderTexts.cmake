# cmake -DSTEM=<folder>/<Name> -DCOMMON=<folder> -DHEADER=<file> -P WriteShaderTexts.cmake
#
# Writes the header that vyr_embed_effect describes, and <file>.d, which lists every file that went into it.

cmake_minimum_required(VERSION 3.25)

# Reads a shader file with each #include replaced by the file that it names, which is looked for beside the
# including file and then in COMMON. Conditionals stay as they are, so a shared file needs its include guard.
function(read_shader path result)
    set_property(GLOBAL APPEND PROPERTY files_read ${path})
    cmake_path(GET path PARENT_PATH folder)
    file(READ ${path} text)
    while(text MATCHES "\n *#include \"([^\"]+)\"")
        set(directive "${CMAKE_MATCH_0}")
        set(included ${folder}/${CMAKE_MATCH_1})
        if(NOT EXISTS ${included})
            set(included ${COMMON}/${CMAKE_MATCH_1})
        endif()
        if(NOT EXISTS ${included})
            message(FATAL_ERROR "${path} includes ${CMAKE_MATCH_1}, which is neither beside it nor in ${COMMON}")
        endif()
        read_shader(${included} contents)
        string(REPLACE "${directive}" "\n${contents}" text "${text}")
    endwhile()
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

set(members direct3D9 direct3D10 direct3D11 direct3D12 glsl)
set(endings .fx 10.fx 11.fx 12.hlsl .vyrfx)
set(initializers "")
foreach(member ending IN ZIP_LISTS members endings)
    if(EXISTS ${STEM}${ending})
        read_shader(${STEM}${ending} text)
        string(APPEND initializers "    .${member} = R\"shader(${text})shader\"sv,\n")
    endif()
endforeach()

cmake_path(GET STEM FILENAME name)
file(WRITE ${HEADER} "// Generated from the shader files of ${name}; edit those instead.
#pragma once

#include \"effects/builtin/ShaderTexts.h\"

namespace Vyr::Devices {

using std::string_view_literals::operator\"\"sv;

inline constexpr ShaderTexts k${name}Texts{
${initializers}};

} // namespace Vyr::Devices
")

get_property(files_read GLOBAL PROPERTY files_read)
list(REMOVE_DUPLICATES files_read)
list(TRANSFORM files_read REPLACE " " "\\\\ ")
list(JOIN files_read " " prerequisites)
string(REPLACE " " "\\ " target "${HEADER}")
file(WRITE ${HEADER}.d "${target}: ${prerequisites}\n")
