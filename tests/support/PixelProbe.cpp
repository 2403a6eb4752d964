/*
 * Wraps a GLSL pixel stage in a complete effect text, and turns an HLSL stage into GLSL that fits
 * this wrapper by running command-line tools on temporary files. The two meet in the name
 * ColorOut, which the wrapper declares and the converted stage writes.
 */
#include "support/PixelProbe.h"

#include "support/RunCommand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace Vyr::Test {

std::string PixelProbeEffect(const std::string& pixel, const std::string& declarations) {
    // The varyings hold only a filler, so a probe gets no interpolated values; it can use
    // gl_FragCoord and what `declarations` provides.
    return declarations +
           "attribute vertexInS { vec3 position : POSITION; }\n"
           "attribute varyings { vec4 unused; }\n"
           "attribute fragOutS { vec4 ColorOut; }\n"
           "GLSLShader VS { void main() { unused = vec4(0.0); gl_Position = vec4(position, 1.0); } }\n"
           "GLSLShader PS {\n" +
           pixel +
           "}\n"
           "technique Main { pass P0 {\n"
           "    VertexShader (in vertexInS, out varyings) = VS;\n"
           "    PixelShader (in varyings, out fragOutS) = PS;\n"
           "} }\n";
}

std::string HlslProbeAsGlsl(const std::string& hlsl, const std::string& entry, const std::string& macros) {
    static int serial = 0;
    // The process id keeps test programs that run side by side apart, and the serial number the
    // calls within one.
    const std::string stem =
        testing::TempDir() + "vyr-probe-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    const std::string source = stem + ".hlsl", binary = stem + ".spv", written = stem + ".frag";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // glslang opens it.
    std::ofstream(source) << hlsl;
    std::string output;
    // Each tool runs only if the one before succeeded. `macros` is unquoted, so it can hold
    // several options.
    const bool ok =
        RunCommand("glslangValidator -D -V --amb --aml -S frag -e " + entry + " " + macros + " '" + source +
                       "' -o '" + binary + "' >/dev/null && spirv-val '" + binary + "' && spirv-cross '" +
                       binary + "' --version 450 --output '" + written + "'",
                   output);
    EXPECT_TRUE(ok) << source << " (the source is kept):\n" << output;
    std::string glsl;
    {
        std::ifstream in(written);
        glsl.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Every probe writes files of its own; those of one that compiled are of no further use.
    if (ok) {
        for (const std::string& file : {source, binary, written}) {
            std::filesystem::remove(file);
        }
    }
    glsl = std::regex_replace(glsl, std::regex("#version[^\n]*\n"), "");
    // The wrapper declares the output itself, so this declaration goes and the name is replaced
    // below: "_entryPointOutput = c;" becomes "ColorOut = c;".
    glsl = std::regex_replace(glsl, std::regex("layout\\(location = 0\\) out vec4 [A-Za-z_0-9]+;\n"), "");
    return std::regex_replace(glsl, std::regex("_entryPointOutput[A-Za-z_0-9]*"), "ColorOut");
}

} // namespace Vyr::Test
