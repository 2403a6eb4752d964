#pragma once

// Per-pixel linked lists of fragments, stored by an HLSL compute stage: glslang compiles it, spirv-cross
// writes it back in GLSL, and the driver runs it in a context of the test's own, whose buffers are read back.
// A test that includes this links epoxy and builds with EGL_NO_X11.

#include "support/BareContext.h"
#include "support/RunCommand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace Vyr::Test {

/// The GLSL of an HLSL compute stage whose entry is `CS_Store`. glslang may write the counter block of a
/// structured buffer without the offset of its one member, which spirv-cross then refuses: the offset is
/// added where it is missing.
inline std::string ComputeAsGlsl(const std::string& hlsl, std::string& log) {
    const std::string stem = testing::TempDir() + "vyr-fragment-lists-" + std::to_string(getpid());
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
    std::smatch counter;
    std::regex_search(assembly, counter, std::regex("OpMemberName (%[A-Za-z_0-9]+) 0 \"@count\""));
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

/// What a run of a storing stage left: the heads of eight pixels, three elements of three words each (the
/// packed colour, depth and coverage, and the next element), and the count of elements taken.
struct StoredLists {
    static constexpr std::uint32_t kEnd = 0xFFFFFFFFu; ///< The head of an empty list, the end of a list.
    std::array<std::uint32_t, 8> heads;
    std::array<std::uint32_t, 3 * 4> links{};
    std::uint32_t count = 0;
};

/// Runs the storing stage's GLSL once with every head at the end mark and the counter at 0. `startBlock` and
/// `linksBlock` name the storage blocks of the heads and the elements; glslang gives each call a counter
/// block of its own, named after the elements' block, and all of them are bound to the one counter. Fails
/// the calling test where the stage cannot run.
inline void RunStoringStage(const std::string& glsl, const std::string& startBlock,
                            const std::string& linksBlock, StoredLists& lists) {
    lists.heads.fill(StoredLists::kEnd);
    const BareContext context;
    ASSERT_TRUE(context);
    std::string log;
    const GLuint program = BareContext::Link({{GL_COMPUTE_SHADER, glsl}}, log);
    ASSERT_NE(program, 0u) << log << glsl;
    const std::uint32_t counter = 0;
    std::array<GLuint, 3> buffers{};
    glCreateBuffers(3, buffers.data());
    glNamedBufferData(buffers[0], sizeof lists.heads, lists.heads.data(), GL_DYNAMIC_COPY);
    glNamedBufferData(buffers[1], sizeof lists.links, lists.links.data(), GL_DYNAMIC_COPY);
    glNamedBufferData(buffers[2], sizeof counter, &counter, GL_DYNAMIC_COPY);
    std::vector<std::pair<std::string, GLuint>> blocks = {{startBlock, 0}, {linksBlock, 1}};
    const std::regex counterBlock("buffer (" + linksBlock + "_count[A-Za-z_0-9]*)");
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
    glGetNamedBufferSubData(buffers[0], 0, sizeof lists.heads, lists.heads.data());
    glGetNamedBufferSubData(buffers[1], 0, sizeof lists.links, lists.links.data());
    glGetNamedBufferSubData(buffers[2], 0, sizeof lists.count, &lists.count);
    glDeleteBuffers(3, buffers.data());
    glDeleteProgram(program);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace Vyr::Test
