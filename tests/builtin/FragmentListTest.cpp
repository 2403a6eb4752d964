// The per-pixel linked lists of the built-in effects' order-independent transparency, which only Direct3D 11
// and later carry: the solid effect's list code, compiled by glslang into a compute stage that stores
// fragments, written back in GLSL by spirv-cross and run by the driver in a context of the test's own, whose
// buffers are then read back.

#include "shaders/SolidTexts.h"
#include "support/BareContext.h"
#include "support/RunCommand.h"
#include "support/SystemFixture.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>

namespace Vyr::Test {
namespace {

using namespace Devices;

struct Stored {
    const char* color;
    const char* position; ///< The pixel stage's position: pixel coordinates and depth.
    unsigned coverage;
    std::uint32_t packedColor;
    std::uint32_t depthAndCoverage;
};

/// The GLSL of an HLSL compute stage. glslang may write the counter block of a structured buffer without the
/// offset of its one member, which spirv-cross then refuses: the offset is added where it is missing.
std::string ComputeAsGlsl(const std::string& hlsl, std::string& log) {
    const std::string stem = testing::TempDir() + "vyr-fragment-list-" + std::to_string(getpid());
    std::ofstream(stem + ".hlsl") << hlsl;
    if (!RunCommand("glslangValidator -D -V --amb --aml -S comp -e CS_Store '" + stem + ".hlsl' -o '" + stem +
                        ".spv' >/dev/null && spirv-dis '" + stem + ".spv' -o '" + stem + ".dis'",
                    log)) {
        return {};
    }
    std::string assembly;
    {
        std::ifstream in(stem + ".dis");
        assembly.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::smatch counter = [&] {
        std::smatch m;
        std::regex_search(assembly, m, std::regex("OpMemberName (%[A-Za-z_0-9]+) 0 \"@count\""));
        return m;
    }();
    if (counter.empty()) {
        log += "no counter block";
        return {};
    }
    const std::string block = counter[1];
    if (assembly.find("OpMemberDecorate " + block + " 0 Offset") == std::string::npos) {
        assembly = std::regex_replace(
            assembly, std::regex("OpDecorate " + block + " BufferBlock"),
            "OpMemberDecorate " + block + " 0 Offset 0\n OpDecorate " + block + " BufferBlock");
    }
    std::ofstream(stem + ".dis") << assembly;
    if (!RunCommand("spirv-as --target-env spv1.0 '" + stem + ".dis' -o '" + stem + ".spv' && spirv-val '" +
                        stem + ".spv' && spirv-cross '" + stem + ".spv' --version 450 --output '" + stem +
                        ".comp'",
                    log)) {
        return {};
    }
    std::ifstream in(stem + ".comp");
    std::string glsl((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* ending : {".hlsl", ".spv", ".dis", ".comp"}) {
        std::filesystem::remove(stem + ending);
    }
    return glsl;
}

/// The list's declarations and its append function, as the Direct3D 11 text of the solid effect has them.
std::string FragmentListCode() {
    const std::string_view text = kSolidTexts.direct3D10;
    const std::size_t begin = text.find("struct FragmentLink");
    const std::size_t end = text.find("\n#endif", text.find("void AppendFragment"));
    return begin == std::string_view::npos || end == std::string_view::npos
               ? std::string()
               : std::string(text.substr(begin, end - begin));
}

using FragmentList = SystemTest;

// Each stored fragment takes the next element, packs its colour into bytes (red highest, every channel
// clamped), its depth into 24 bits above the low 8 bits of its coverage, and points to the element that its
// pixel's list began with, while the pixel's head becomes the new element.
TEST_F(FragmentList, StoresEachFragmentPackedAtTheHeadOfItsPixelsList) {
    const std::string code = FragmentListCode();
    ASSERT_FALSE(code.empty());
    const Stored stored[] = {
        {"float4(1.5, -0.2, 0.5, 1.0)", "float4(3.5, 1.5, 0.25, 1.0)", 5, 0xFF007FFFu, (4194303u << 8) | 5u},
        {"float4(0.25, 1.0, 0.0, 0.5)", "float4(1.5, 0.5, 0.5, 1.0)", 3, 0x3FFF007Fu, (8388607u << 8) | 3u},
        {"float4(0.0, 0.75, 1.0, 2.0)", "float4(3.5, 1.5, 1.5, 1.0)", 0x105, 0x00BFFFFFu,
         (16777215u << 8) | 5u}};
    std::string calls;
    for (const Stored& s : stored) {
        calls += std::string("    AppendFragment(") + s.color + ", " + s.position + ", " +
                 std::to_string(s.coverage) + "u, 4.0);\n";
    }
    std::string log;
    const std::string glsl =
        ComputeAsGlsl(code + "\n[numthreads(1, 1, 1)]\nvoid CS_Store() {\n" + calls + "}\n", log);
    ASSERT_FALSE(glsl.empty()) << log;

    const BareContext context;
    ASSERT_TRUE(context);
    const GLuint program = BareContext::Link({{GL_COMPUTE_SHADER, glsl}}, log);
    ASSERT_NE(program, 0u) << log << glsl;
    // The heads of the eight pixels start at the end mark, the counter at 0.
    constexpr std::uint32_t kEnd = 0xFFFFFFFFu;
    std::array<std::uint32_t, 8> heads;
    heads.fill(kEnd);
    std::array<std::uint32_t, 3 * 4> links{};
    const std::uint32_t counter = 0;
    std::array<GLuint, 3> buffers{};
    glCreateBuffers(3, buffers.data());
    glNamedBufferData(buffers[0], sizeof heads, heads.data(), GL_DYNAMIC_COPY);
    glNamedBufferData(buffers[1], sizeof links, links.data(), GL_DYNAMIC_COPY);
    glNamedBufferData(buffers[2], sizeof counter, &counter, GL_DYNAMIC_COPY);
    // glslang gives each call a counter block of its own: all of them are bound to the one counter.
    std::vector<std::pair<std::string, GLuint>> blocks = {{"StartOffsetBuffer", 0},
                                                          {"FragmentLinkBuffer", 1}};
    const std::regex counterBlock("buffer (FragmentLinkBuffer_count[A-Za-z_0-9]*)");
    for (auto it = std::sregex_iterator(glsl.begin(), glsl.end(), counterBlock); it != std::sregex_iterator();
         ++it) {
        blocks.emplace_back((*it)[1], 2);
    }
    ASSERT_GT(blocks.size(), 2u) << glsl;
    for (const auto& [name, binding] : blocks) {
        const GLuint index = glGetProgramResourceIndex(program, GL_SHADER_STORAGE_BLOCK, name.c_str());
        ASSERT_NE(index, GL_INVALID_INDEX) << name << "\n" << glsl;
        glShaderStorageBlockBinding(program, index, binding);
    }
    for (GLuint b = 0; b < 3; ++b) {
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, b, buffers[b]);
    }
    glUseProgram(program);
    glDispatchCompute(1, 1, 1);
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    std::uint32_t count = 0;
    glGetNamedBufferSubData(buffers[0], 0, sizeof heads, heads.data());
    glGetNamedBufferSubData(buffers[1], 0, sizeof links, links.data());
    glGetNamedBufferSubData(buffers[2], 0, sizeof count, &count);
    glDeleteBuffers(3, buffers.data());
    glDeleteProgram(program);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_EQ(count, 3u);
    // Pixel 7 holds the third element, then the first; pixel 1 the second; the others nothing.
    EXPECT_THAT(heads, testing::ElementsAre(kEnd, 1u, kEnd, kEnd, kEnd, kEnd, kEnd, 2u));
    const std::uint32_t next[] = {kEnd, kEnd, 0};
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "element " << i);
        EXPECT_EQ(links[3 * i], stored[i].packedColor) << std::hex << links[3 * i];
        EXPECT_EQ(links[3 * i + 1], stored[i].depthAndCoverage) << std::hex << links[3 * i + 1];
        EXPECT_EQ(links[3 * i + 2], next[i]);
    }
}

} // namespace
} // namespace Vyr::Test
