// The per-pixel linked lists of the built-in effects' order-independent transparency, which only Direct3D 11
// and later carry: the solid effect's list code, compiled by glslang into a compute stage that stores
// fragments, written back in GLSL by spirv-cross and run by the driver in a context of the test's own, whose
// buffers are then read back.

#include "shaders/SolidTexts.h"
#include "support/FragmentLists.h"
#include "support/SystemFixture.h"

#include <gmock/gmock.h>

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

    StoredLists lists;
    ASSERT_NO_FATAL_FAILURE(RunStoringStage(glsl, "StartOffsetBuffer", "FragmentLinkBuffer", lists));
    const auto& [heads, links, count] = lists;
    constexpr std::uint32_t kEnd = StoredLists::kEnd;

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
