/*
 * Checks how text is converted, interned, compared, parsed and built. Most tests go through a pair
 * of functions both ways, from wide to UTF-8 and back or from a number to its text and back, and
 * demand the very same value. The rest fix the edges: stray bytes, colliding hashes, numbers that
 * do not fit, and null pieces. Wide characters must hold 32 bits here, as a test makes one from a
 * value beyond the last code point.
 */
#include "vyr/objects/KString.h"
#include "vyr/objects/Text.h"
#include "vyr/objects/math/Vector.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace Vyr::Objects {
namespace {

// The four characters take one, two, three and four bytes in UTF-8, so each length of sequence is
// covered.
constexpr std::wstring_view kWide = L"a\u00e9\u20ac\U0001F600";
constexpr std::string_view kUtf8 = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";

TEST(Text, ConvertsUtf8AndKeepsStrayBytes) {
    EXPECT_EQ(ToUtf8(kWide), kUtf8);
    EXPECT_EQ(ToWide(kUtf8), kWide);
    // The first byte announces a sequence that the t does not continue, and the last two bytes are
    // a sequence cut short. Each such byte becomes the character of the same value.
    EXPECT_EQ(ToWide("\xe9t\xe2\x82"), L"\u00e9t\u00e2\u0082");
    // An overlong form must not smuggle in a slash.
    EXPECT_EQ(ToWide("\xc0\xaf"), L"\u00c0\u00af");
    // The last code point is written as it is, and anything beyond it as the replacement character.
    EXPECT_EQ(ToUtf8(std::wstring(1, wchar_t(0x10FFFF))), "\xf4\x8f\xbf\xbf");
    EXPECT_EQ(ToUtf8(std::wstring(1, wchar_t(0x110000))), "\xef\xbf\xbd");
}

TEST(Text, InternsOneObjectPerTextWithOneHashForBothWidths) {
    EXPECT_EQ(Intern(L"World"), VYR_NAME(L"World"));
    EXPECT_NE(Intern(L"World"), Intern(L"world"));
    EXPECT_NE(Intern(L""), nullptr);
    EXPECT_EQ(Intern(nullptr), nullptr);
    EXPECT_EQ(Intern(kWide)->HashCode(), InternA(kUtf8)->HashCode());

    // These two have the same FNV-1a hash.
    EXPECT_EQ(InternA("costarring")->HashCode(), InternA("liquid")->HashCode());
    // With equal hashes only a comparison of the texts tells the two apart. Without it the second
    // would get the object of the first.
    EXPECT_STREQ(InternA("liquid")->Text(), "liquid");
}

TEST(Text, ComparesWithoutCase) {
    EXPECT_TRUE(EqualsNoCase(L"WorldMD", L"worldmd"));
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    // The first two letters are equal but for case, so the longer text counts as the greater.
    EXPECT_GT(CompareNoCase("ABC", "ab"), 0);
}

TEST(Text, FloatsReadBackBitForBit) {
    std::mt19937 random(5);
    for (int i = 0; i < 10000; ++i) {
        const auto bits = static_cast<std::uint32_t>(random());
        if (const auto number = std::bit_cast<float>(bits); std::isfinite(number)) {
            // Comparing bits rather than values also tells -0 from 0, which compare equal as
            // floats.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(ParseNumber<float>(NumberText(number)).value()), bits);
        }
    }
}

// Every width of whole number that the library exports reads back its extremes as written.
template <class T>
class NumberTexts : public testing::Test {};
using Integers = testing::Types<int, unsigned, long, unsigned long, long long, unsigned long long>;
TYPED_TEST_SUITE(NumberTexts, Integers);

TYPED_TEST(NumberTexts, ReadBackTheirExtremes) {
    for (const TypeParam number :
         {std::numeric_limits<TypeParam>::min(), TypeParam{7}, std::numeric_limits<TypeParam>::max()}) {
        EXPECT_EQ(ParseNumber<TypeParam>(NumberText(number)), number);
    }
    EXPECT_EQ(NumberText(TypeParam{42}), "42");
}

TEST(Text, ConsumesOnlyANumberThatFits) {
    std::string_view text = " +12, 99999999999";
    EXPECT_EQ(ConsumeNumber<int>(text), 12);
    // The text now starts with a comma, which is no number, so the call fails and must leave the
    // view where it was.
    EXPECT_EQ(ConsumeNumber<int>(text), std::nullopt);
    EXPECT_EQ(text, ", 99999999999");
    EXPECT_EQ(ParseNumber<int>("99999999999"), std::nullopt);
    // One sign, 309 digits before the point, the point and six decimals make 317 characters.
    EXPECT_EQ(FixedText(-1e308).size(), 317u);
    // Seventeen significant digits are enough to tell any two doubles apart, so the rounding of
    // 0.1 shows.
    EXPECT_EQ(GeneralText(0.1, 17), "0.10000000000000001");
}

TEST(StringBuilder, AppendsEveryKindOfItem) {
    StringBuilderA text(16);
    // The null pointer adds nothing, not even a placeholder: the 3 of -3 follows the name directly
    // but for its sign.
    text.Add(kWide, ' ', VYR_NAME(L"name"), static_cast<const char*>(nullptr), -3, KString(L"/"),
             vec3<float>(0.1f, 1.0f, -2.5f));
    EXPECT_EQ(text.View(), std::string(kUtf8) + " name-3/{0.1, 1, -2.5}");

    // The joined text holds the pieces counted, in order, and only them.
    const AutoPtr<StringBuilderArrayToStr> joined = new StringBuilderArrayToStr;
    const char* const pieces[] = {"uniform ", nullptr, "float x;", "left out"};
    joined->AssembleStrings(pieces, 3);
    // The second call replaces the text of the first. If it appended, the length would be 32
    // instead of 16.
    joined->AssembleStrings(pieces, 3);
    EXPECT_STREQ(joined->Text(), "uniform float x;");
    EXPECT_EQ(joined->Length(), 16);
}

} // namespace
} // namespace Vyr::Objects
