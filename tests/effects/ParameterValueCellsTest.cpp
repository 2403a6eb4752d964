// Where the values of an instance live: small plain values in one block for them all, the rest in blocks of
// their own.

#include "support/TestAllocator.h"
#include "vyr/effects/parameters/ParameterValues.h"

#include <gmock/gmock.h>

#include <optional>

namespace Vyr::Devices {
namespace {

using EType = AParameter::EType;
using Test::TestAllocator;

mat4<float> Matrix(float base) {
    return {base, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, base};
}

class ParameterValueCellsTest : public testing::Test {
protected:
    ParameterValueCellsTest() {
        // The matrix comes first, so that a value that overran its room would spoil its neighbours.
        for (const EType type :
             {EType::Matrix, EType::Bool, EType::Int, EType::Int4, EType::Uint, EType::Float, EType::Float2,
              EType::Float3, EType::Color, EType::ColorAlpha}) {
            mSet.Add(new AParameter(Intern(L"p" + std::to_wstring(mSet.Count())), type, 0));
        }
    }

    /// Gives every parameter a value unlike its own.
    static void WriteAll(ParameterValues& values, float base) {
        values.AsBool(kBool, true);
        values.AsInt(kInt, static_cast<int>(base));
        values.AsInt4(kInt4, vec4<int>(1, 2, 3, static_cast<int>(base)));
        values.AsUint(kUint, 7u);
        values.AsFloat(kFloat, base);
        values.AsFloat2(kFloat2, vec2<float>(base, 2));
        values.AsFloat3(kFloat3, vec3<float>(base, 2, 3));
        values.AsFloat3(kColor, vec3<float>(0.5f, base, 0.25f));
        values.AsFloat4(kColorAlpha, vec4<float>(0.5f, 0.25f, base, 1));
        values.AsMatrix(kMatrixIndex, Matrix(base));
    }

    static void ExpectAll(const ParameterValues& values, float base) {
        EXPECT_TRUE(values.AsBool(kBool));
        EXPECT_EQ(values.AsInt(kInt), static_cast<int>(base));
        EXPECT_EQ(values.AsInt4(kInt4), vec4<int>(1, 2, 3, static_cast<int>(base)));
        EXPECT_EQ(values.AsUint(kUint), 7u);
        EXPECT_EQ(values.AsFloat(kFloat), base);
        EXPECT_EQ(values.AsFloat2(kFloat2), vec2<float>(base, 2));
        EXPECT_EQ(values.AsFloat3(kFloat3), vec3<float>(base, 2, 3));
        EXPECT_EQ(values.AsFloat3(kColor), vec3<float>(0.5f, base, 0.25f));
        EXPECT_EQ(values.AsFloat4(kColorAlpha), vec4<float>(0.5f, 0.25f, base, 1));
        EXPECT_EQ(values.AsMatrix(kMatrixIndex), Matrix(base));
    }

    static constexpr int kMatrixIndex = 0, kBool = 1, kInt = 2, kInt4 = 3, kUint = 4, kFloat = 5, kFloat2 = 6,
                         kFloat3 = 7, kColor = 8, kColorAlpha = 9;

    AParameterSet mSet;
};

TEST_F(ParameterValueCellsTest, FirstWritesOfSmallValuesShareOneBlockAndReadBack) {
    ParameterValues values(mSet);
    {
        const TestAllocator allocator;
        WriteAll(values, 5);
        // One block holds the small values, and the matrix, too large for it, takes another.
        EXPECT_EQ(allocator.Allocations(), 2);
    }
    ExpectAll(values, 5);
    for (int i = 0; i < mSet.Count(); ++i) {
        EXPECT_TRUE(values.HasValue(i)) << i;
    }

    // A second write of every value reuses what the first one made.
    const TestAllocator allocator;
    WriteAll(values, 6);
    EXPECT_EQ(allocator.Allocations(), 0);
    ExpectAll(values, 6);
}

// Values cover the parameters that their set had when they were made; a copy made later covers the rest.
TEST_F(ParameterValueCellsTest, AParameterAddedAfterTheValuesWereWrittenIsLeftToTheCopies) {
    ParameterValues values(mSet);
    WriteAll(values, 5);
    const int added = mSet.Count();
    mSet.Add(new AParameter(Intern(L"added"), EType::Float4, 0));
    values.AsFloat4(added, vec4<float>(1, 2, 3, 4));
    EXPECT_FALSE(values.HasValue(added));
    ExpectAll(values, 5);

    ParameterValues copy(values);
    ASSERT_EQ(copy.Count(), added + 1);
    copy.AsFloat4(added, vec4<float>(1, 2, 3, 4));
    EXPECT_EQ(copy.AsFloat4(added), vec4<float>(1, 2, 3, 4));
    ExpectAll(copy, 5);
}

// The size reported to a host is the values' own bookkeeping, whatever the instance has written.
TEST_F(ParameterValueCellsTest, TheReportedSizeDoesNotDependOnTheValuesWritten) {
    ParameterValues values(mSet);
    const std::uint64_t size = values.SizeInMemory(EMemoryScope::All);
    EXPECT_EQ(size, sizeof(ParameterValues) + mSet.Count() * (sizeof(void*) + 1));
    WriteAll(values, 5);
    EXPECT_EQ(values.SizeInMemory(EMemoryScope::All), size);
    EXPECT_EQ(values.SizeInMemory(EMemoryScope::System), size);
    EXPECT_EQ(ParameterValues(values).SizeInMemory(EMemoryScope::All), size);
}

TEST_F(ParameterValueCellsTest, WhenTheSharedBlockIsRefusedEachValueTakesABlockOfItsOwn) {
    ParameterValues values(mSet);
    {
        TestAllocator allocator;
        allocator.FailFrom(sizeof(mat4<float>) + 1);
        WriteAll(values, 5);
    }
    ExpectAll(values, 5);
}

TEST_F(ParameterValueCellsTest, AnEmptiedValueFollowsItsParameterAgainAndCanBeWrittenAgain) {
    ParameterValues values(mSet);
    const ParameterValues fresh(mSet);
    WriteAll(values, 5);
    for (int i = 0; i < mSet.Count(); ++i) {
        EXPECT_TRUE(values.CopyValue(i, fresh, i)) << i;
        EXPECT_FALSE(values.HasValue(i)) << i;
    }
    mSet[kFloat]->AsFloat(9.0f);
    mSet[kColorAlpha]->AsFloat4(vec4<float>(1, 2, 3, 4));
    EXPECT_EQ(values.AsFloat(kFloat), 9.0f);
    EXPECT_EQ(values.AsFloat4(kColorAlpha), vec4<float>(1, 2, 3, 4));
    EXPECT_TRUE(values.ValueEquals(&fresh));

    WriteAll(values, 8);
    ExpectAll(values, 8);
    EXPECT_EQ(mSet[kFloat]->AsFloat(), 9.0f);
}

TEST_F(ParameterValueCellsTest, CopiesHoldValuesOfTheirOwn) {
    std::optional<ParameterValues> original(std::in_place, mSet);
    WriteAll(*original, 5);
    const ParameterValues copy(*original);
    ParameterValues copied(mSet);
    for (int i = 0; i < mSet.Count(); ++i) {
        EXPECT_TRUE(copied.CopyValue(i, *original, i)) << i;
    }
    EXPECT_TRUE(copy.ValueEquals(&*original));

    WriteAll(*original, 6);
    original.reset();
    ExpectAll(copy, 5);
    ExpectAll(copied, 5);

    // A value copied in from a parameter, and one copied out into a parameter.
    ParameterValues values(mSet);
    mSet[kFloat3]->AsFloat3(vec3<float>(4, 5, 6));
    EXPECT_TRUE(values.CopyValue(kFloat3, mSet[kFloat3]));
    mSet[kFloat3]->AsFloat3(vec3<float>(0, 0, 0));
    EXPECT_EQ(values.AsFloat3(kFloat3), vec3<float>(4, 5, 6));
    EXPECT_TRUE(copy.CopyValue(mSet[kInt4], kInt4));
    EXPECT_EQ(mSet[kInt4]->AsInt4(), vec4<int>(1, 2, 3, 5));
    // Into no value, or from a parameter of another type, nothing is copied and the answer says so.
    EXPECT_FALSE(values.CopyValue(mSet.Count(), mSet[kFloat3]));
    EXPECT_FALSE(values.CopyValue(-1, copy, kFloat3));
    EXPECT_FALSE(values.CopyValue(kFloat3, mSet[kInt4]));
    EXPECT_EQ(values.AsFloat3(kFloat3), vec3<float>(4, 5, 6));
}

} // namespace
} // namespace Vyr::Devices
