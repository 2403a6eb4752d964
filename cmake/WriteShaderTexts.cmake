# cmake -DSTEM=<folder>/<Name> -DCOMMON=<folder> -DHEADER=<file> -P WriteShaderTexts.cmake
# cmake -DSNIPPETS=ON -DCOMMON=<folder> -DHEADER=<file> -P WriteShaderTexts.cmake
# cmake -DFRAGMENT_TEXT=<file> -DHEADER=<file> -P WriteShaderTexts.cmake
#
# Writes the header that vyr_embed_effect, vyr_embed_snippets or vyr_embed_fragment_texts describes, and
# <file>.d, which lists every file that went into it.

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

if(FRAGMENT_TEXT)
    # The opening comment is the file's own; the text starts at the line after it.
    set_property(GLOBAL APPEND PROPERTY files_read ${FRAGMENT_TEXT})
    file(READ ${FRAGMENT_TEXT} text)
    string(REGEX REPLACE "^(//[^\n]*\n)+" "" text "${text}")
    cmake_path(GET FRAGMENT_TEXT STEM name)
    file(WRITE ${HEADER} "// Generated from the fragment text ${name}; edit that instead.
#pragma once

#include <string_view>

namespace Vyr::Devices {

using std::string_view_literals::operator\"\"sv;

inline constexpr std::string_view k${name}Text = R\"shader(${text})shader\"sv;

} // namespace Vyr::Devices
")
elseif(SNIPPETS)
    file(GLOB snippets ${COMMON}/*.fxh ${COMMON}/*.hlsli)
    list(SORT snippets)
    set(initializers "")
    foreach(path IN LISTS snippets)
        cmake_path(GET path FILENAME snippet)
        read_shader(${path} text)
        string(APPEND initializers "    {\"${snippet}\"sv, R\"shader(${text})shader\"sv},\n")
    endforeach()
    file(WRITE ${HEADER} "// Generated from the shared shader files; edit those instead.
#pragma once

#include <string_view>

namespace Vyr::Devices {

using std::string_view_literals::operator\"\"sv;

struct EmbeddedSnippet {
    std::string_view name;
    std::string_view text;
};

inline constexpr EmbeddedSnippet kShaderSnippets[] = {
${initializers}};

} // namespace Vyr::Devices
")
else()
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
endif()

get_property(files_read GLOBAL PROPERTY files_read)
list(REMOVE_DUPLICATES files_read)
list(TRANSFORM files_read REPLACE " " "\\\\ ")
list(JOIN files_read " " prerequisites)
string(REPLACE " " "\\ " target "${HEADER}")
file(WRITE ${HEADER}.d "${target}: ${prerequisites}\n")
