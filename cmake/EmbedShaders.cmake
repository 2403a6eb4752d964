# Shader texts are source files that the build turns into constants (see docs/shaders.md).

# What effects, fragments and materials share: each file is included by name, and is a named snippet.
set(VYR_COMMON_SHADERS ${PROJECT_SOURCE_DIR}/src/shaders/common)
set(VYR_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)

# Whatever includes a generated header depends on this.
add_custom_target(shader_texts)

# vyr_embed_effect(<folder>/<Name>): makes "shaders/<Name>Texts.h", whose k<Name>Texts holds those of
# <Name>.fx, <Name>10.fx, <Name>11.fx, <Name>12.hlsl and <Name>.vyrfx that exist.
function(vyr_embed_effect stem)
    cmake_path(ABSOLUTE_PATH stem)
    cmake_path(GET stem FILENAME name)
    set(header ${VYR_GENERATED_DIR}/shaders/${name}Texts.h)
    set(script ${PROJECT_SOURCE_DIR}/cmake/WriteShaderTexts.cmake)
    file(GLOB texts CONFIGURE_DEPENDS ${stem}*.fx ${stem}12.hlsl ${stem}.vyrfx)
    add_custom_command(OUTPUT ${header}
        COMMAND ${CMAKE_COMMAND} -DSTEM=${stem} -DCOMMON=${VYR_COMMON_SHADERS} -DHEADER=${header} -P ${script}
        DEPENDS ${script} ${texts}
        DEPFILE ${header}.d
        COMMENT "Embedding the shader texts of ${name}")
    add_custom_target(shader_texts_${name} DEPENDS ${header})
    add_dependencies(shader_texts shader_texts_${name})
endfunction()

# vyr_embed_snippets(): makes "shaders/ShaderSnippets.h", whose kShaderSnippets holds each file of the shared
# folder under its file name, with its #include lines resolved, in the order of the names.
function(vyr_embed_snippets)
    set(header ${VYR_GENERATED_DIR}/shaders/ShaderSnippets.h)
    set(script ${PROJECT_SOURCE_DIR}/cmake/WriteShaderTexts.cmake)
    file(GLOB snippets CONFIGURE_DEPENDS ${VYR_COMMON_SHADERS}/*.fxh ${VYR_COMMON_SHADERS}/*.hlsli)
    add_custom_command(OUTPUT ${header}
        COMMAND ${CMAKE_COMMAND} -DSNIPPETS=ON -DCOMMON=${VYR_COMMON_SHADERS} -DHEADER=${header} -P ${script}
        DEPENDS ${script} ${snippets}
        DEPFILE ${header}.d
        COMMENT "Embedding the shared shader snippets")
    add_custom_target(shader_texts_snippets DEPENDS ${header})
    add_dependencies(shader_texts shader_texts_snippets)
endfunction()

# vyr_embed_fragment_texts(<folder>): for each <folder>/<Name>.fxh makes "shaders/<Name>Text.h", whose
# k<Name>Text holds the file's text after its opening comment lines, byte for byte and without includes
# resolved: a fragment's definition lowers it for each of its forms, so the text is in the dialect that HLSL
# and GLSL share.
function(vyr_embed_fragment_texts folder)
    cmake_path(ABSOLUTE_PATH folder)
    set(script ${PROJECT_SOURCE_DIR}/cmake/WriteShaderTexts.cmake)
    file(GLOB files CONFIGURE_DEPENDS ${folder}/*.fxh)
    foreach(file IN LISTS files)
        cmake_path(GET file STEM name)
        set(header ${VYR_GENERATED_DIR}/shaders/${name}Text.h)
        add_custom_command(OUTPUT ${header}
            COMMAND ${CMAKE_COMMAND} -DFRAGMENT_TEXT=${file} -DHEADER=${header} -P ${script}
            DEPENDS ${script} ${file}
            COMMENT "Embedding the fragment text ${name}")
        add_custom_target(shader_texts_${name} DEPENDS ${header})
        add_dependencies(shader_texts shader_texts_${name})
    endforeach()
endfunction()
