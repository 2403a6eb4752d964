// The linked-list fragment of order-independent transparency, which only Direct3D 10 and later carry: its
// HLSL text, compiled by glslang into a compute stage that stores fragments, written back in GLSL by
// spirv-cross and run by the driver in a context of the test's own, whose buffers are then read back.

#include "support/FragmentLists.h"
#include "support/FragmentSweep.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

struct Stored {
    const char* color;
    const char* position; ///< Pixel coordinates and depth.
    unsigned coverage;
    std::uint32_t packedColor;
    std::uint32_t depthAndCoverage;
    unsigned pixel; ///< Within a viewport 4 pixels wide.
};

using LinkedList = SystemTest;

// Each stored fragment takes the next element, packs its colour into bytes (red highest, the colour channels
// clamped, alpha not), its depth into 24 bits above its coverage, and points to the element that its pixel's
// list began with, while the pixel's head becomes the new element.
TEST_F(LinkedList, StoresEachFragmentPackedAtTheHeadOfItsPixelsList) {
    const AutoPtr<ShadeFragment> fragment =
        ObjModel::Factory().CreateAs<ShadeFragment>(Intern(L"OITLinkedList"));
    ASSERT_TRUE(fragment);
    const auto* form = dynamic_cast<SourceImplementation*>(
        fragment->Implementation(Intern(L"VyrRenderer"), Intern(L"HLSL"), 10.0f, 0.0f));
    ASSERT_TRUE(form);
    const std::vector<FragmentText> texts = TextsOf(*fragment, *form);
    ASSERT_FALSE(texts.empty());
    const Stored stored[] = {
        {"float4(1.5, -0.2, 0.5, 1.0)", "float4(3.5, 1.5, 0.25, 1.0)", 5, 0xFF007FFFu, (4194303u << 8) | 5u,
         7},
        {"float4(0.25, 1.0, 0.0, 0.5)", "float4(1.5, 0.5, 0.5, 1.0)", 3, 0x3FFF007Fu, (8388607u << 8) | 3u,
         1},
        // An alpha above 1 is saturated like the other channels, so that it cannot spill
        // into blue's byte.
        {"float4(0.0, 0.75, 1.0, 2.0)", "float4(3.5, 1.5, 1.0, 1.0)", 0, 0x00BFFFFFu, 16777215u << 8, 7}};
    std::string calls;
    for (const Stored& s : stored) {
        calls += "    " + texts.front().function + "(" + s.color + ", float2(4.0, 2.0), " + s.position +
                 ", " + std::to_string(s.coverage) + "u, gStart, gLinks);\n";
    }
    std::string log;
    const std::string glsl = ComputeAsGlsl(texts.front().functions +
                                               "RWByteAddressBuffer gStart : register(u1);\n"
                                               "RWStructuredBuffer<FragmentLink> gLinks : register(u2);\n"
                                               "[numthreads(1, 1, 1)]\nvoid CS_Store() {\n" +
                                               calls + "}\n",
                                           log);
    ASSERT_FALSE(glsl.empty()) << log;

    StoredLists lists;
    ASSERT_NO_FATAL_FAILURE(RunStoringStage(glsl, "gStart", "gLinks", lists));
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
