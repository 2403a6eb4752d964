/*
 * Parses one source twice with the same parser, reads its headers, and then checks that the
 * techniques it holds are consistent, whether or not the parser accepted the source.
 */
#include "fuzz/FuzzTarget.h"
#include "vyr/effects/ShaderParser.h"

#include <cstdlib>

namespace Vyr::Fuzz {

void ReadInput(std::string_view input) {
    const std::string source(input);
    Devices::VyrShaderParser parser;
    std::string code;
    // The second call meets whatever a failure of the first has left behind.
    parser.Parse(source, code);
    parser.Parse(source, code);
    parser.ParseHeaders(source, "/nonexistent/");

    for (int technique = 0; technique < static_cast<int>(parser.GetTechniqueCount()); ++technique) {
        const auto passes = static_cast<int>(parser.GetPassCount(technique));
        // The compute list needs an entry for each pass, even one without a compute shader: the
        // seed's P0 names none and P1 names `cs`, so the count must be 2.
        if (passes == 0 || parser.GetCSEntryPoints(technique).Count() != passes) {
            std::abort();
        }
    }
}

std::vector<std::string> Seeds() {
    return {
        "#include \"common.hlsli\"\n"
        "float4 ps() { return 1; } // one \\\n two\n"
        "technique Main < int order = 1; > {\n"
        "    pass P0 { VertexShader vs; /* unlit */ PixelShader ps; }\n"
        "    pass P1 { HullShader hs; DomainShader ds; GeometryShader gs; ComputeShader cs; }\n"
        "}\n"};
}

} // namespace Vyr::Fuzz
