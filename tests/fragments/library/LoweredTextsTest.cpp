#include "fragments/library/LoweredTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace Vyr::Devices::FragmentLibrary {
namespace {

TEST(LoweredTexts, LowersEachBodyOnceForEachLanguageAndAgainWhenItsTextChangesInPlace) {
    LoweredTexts<std::string> memo;
    int lowerings = 0;
    const auto lowered = [&](const std::string& body, bool hlsl) {
        return memo.Find(hlsl, body, [&] {
            ++lowerings;
            return (hlsl ? "HLSL " : "GLSL ") + body;
        });
    };
    std::string body = "float3 a;";
    EXPECT_EQ(lowered(body, true), "HLSL float3 a;");
    EXPECT_EQ(lowered(body, false), "GLSL float3 a;");
    EXPECT_EQ(lowered(std::string(body), true), "HLSL float3 a;"); // the same text elsewhere
    EXPECT_EQ(lowerings, 2);

    // Where the old text lay, as long as it was: only the text tells them apart.
    body[5] = '4';
    EXPECT_EQ(lowered(body, true), "HLSL float4 a;");
    EXPECT_EQ(lowered(body, false), "GLSL float4 a;");
    EXPECT_EQ(lowerings, 4);
    EXPECT_EQ(memo.Size(), 4u);

    // Long bodies that differ only in the middle.
    std::string longBody = std::string(200, ' ') + "float3 b;" + std::string(200, ' ');
    EXPECT_EQ(lowered(longBody, true), "HLSL " + longBody);
    longBody[205] = '2';
    EXPECT_EQ(lowered(longBody, true), "HLSL " + longBody);
    EXPECT_EQ(lowerings, 6);
}

} // namespace
} // namespace Vyr::Devices::FragmentLibrary
