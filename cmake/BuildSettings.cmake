# The language, warnings and output folders of every target.

if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "The kind of build" FORCE)
endif()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

include(GNUInstallDirs)
set(CMAKE_INSTALL_RPATH $ORIGIN)

# Plug-ins lie beside the libraries, where they are looked for by default.
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# No fused multiply-add: results, and the keys made from them, must not depend on the processor.
# `new` answers null on failure here, which g++ allows for only with -fcheck-new.
# Calls between the libraries go through their address tables without a jump through a stub: a steady draw
# crosses them many times, and each stub is one more line of code to fetch.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-semantic-interposition -fno-plt
                    $<$<CXX_COMPILER_ID:GNU>:-fcheck-new>)
if(VYR_WARNINGS_AS_ERRORS)
    add_compile_options(-Werror)
endif()

if(VYR_SANITIZE)
    add_compile_options(-fsanitize=${VYR_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${VYR_SANITIZE})
else()
    add_link_options(LINKER:-z,defs)
endif()
