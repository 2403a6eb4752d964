#include "fragments/library/LoweredTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Enough bodies to grow the table several times and to fill several blocks, among them one longer than a
// block and many that share their ends and length, and so their hash: each is found again, with its own
// result.
TEST(LoweredTexts, FindsEveryBodyAgainAfterTheTableAndItsBlocksGrow) {
    LoweredTexts<int> memo;
    std::vector<std::string> bodies;
    for (int i = 0; i < 1200; ++i) {
        const std::string number = std::to_string(i);
        std::string body(300, i % 2 ? 'x' : 'y');
        body.replace(i % 2 ? 150 : 0, number.size(), number);
        bodies.push_back(body);
    }
    bodies.push_back(std::string(100 * 1024, 'z'));
    for (int i = 0; i < std::ssize(bodies); ++i) {
        EXPECT_EQ(memo.Find(i % 3 == 0, bodies[i], [i] { return i; }), i);
    }
    EXPECT_EQ(memo.Size(), bodies.size());
    for (int i = 0; i < std::ssize(bodies); ++i) {
        const std::string copy = bodies[i];
        bodies[i].assign(bodies[i].size(), '#'); // the memo keeps its own copy
        EXPECT_EQ(memo.Find(i % 3 == 0, copy, [] { return -1; }), i) << "body " << i;
    }
    EXPECT_EQ(memo.Size(), bodies.size());
}

// A definition holds the entries of its texts from the statement that gives them to its registration, while
// other definitions add bodies: an entry keeps its place, its own copy of the text and its results, and a
// body met again is the same entry. Only lowering counts as a result.
TEST(LoweredTexts, AnEntryStaysInPlaceWithItsOwnCopyWhileTheMemoGrows) {
    LoweredTexts<int> memo;
    std::string body = "float3 a;";
    LoweredTexts<int>::Body& held = memo.Of(body);
    body.assign(body.size(), '#');
    std::vector<std::string> others;
    for (int i = 0; i < 3000; ++i) {
        others.push_back("float4 b" + std::to_string(i) + ";");
        memo.Of(others.back());
    }
    EXPECT_EQ(held.Text(), "float3 a;");
    EXPECT_EQ(&memo.Of("float3 a;"), &held);
    EXPECT_EQ(memo.Size(), 0u);

    int lowerings = 0;
    EXPECT_EQ(memo.LoweredFor(held, true, [&] { return ++lowerings; }), 1);
    EXPECT_EQ(memo.Find(true, "float3 a;", [&] { return ++lowerings; }), 1);
    EXPECT_EQ(memo.Find(false, "float3 a;", [&] { return ++lowerings; }), 2);
    EXPECT_EQ(memo.LoweredFor(held, false, [&] { return ++lowerings; }), 2);
    EXPECT_EQ(memo.Size(), 2u);
    EXPECT_EQ(memo.Of(others[1234]).Text(), others[1234]);
}

} // namespace
} // namespace Vyr::Devices::FragmentLibrary
