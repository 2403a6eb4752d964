// Where the values of an instance live: small plain values in one block for them all, the rest in blocks of
// their own.

#include "support/Messages.h"
#include "support/TestAllocator.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/objects/KString.h"
#include "vyr/textures/TextureInstance.h"

#include <gmock/gmock.h>

#include <array>
#include <cstring>
#include <functional>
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

/// Writes `value` twice, from a caller that keeps other bytes after it, each time others.
template <class T>
void ExpectWrittenAndComparedBySize(EType type, const T& value) {
    SCOPED_TRACE(sizeof(T));
    AParameterSet set;
    set.Add(new AParameter(Intern(L"value"), type, 0));
    set.Add(new AParameter(Intern(L"next"), EType::Float, 0));
    ParameterValues values(set);
    values.AsFloat(1, 0.7f);
    alignas(16) std::array<std::byte, sizeof(T) + 8> first, second;
    first.fill(std::byte{0x11});
    second.fill(std::byte{0x22});
    std::memcpy(first.data(), &value, sizeof(T));
    std::memcpy(second.data(), &value, sizeof(T));
    values.Value(0, *reinterpret_cast<const T*>(first.data()));
    values.ClearDirty();
    values.Value(0, *reinterpret_cast<const T*>(second.data()));
    EXPECT_FALSE(values.IsDirty(0)) << "the same value";
    EXPECT_EQ(values.Value<T>(0), value);
    EXPECT_EQ(values.AsFloat(1), 0.7f) << "the next value";
}

// A value is copied and compared by its own size: the bytes that its caller keeps after it neither make the
// same value a change nor reach the next parameter's value.
TEST(ParameterValueSizes, AValueIsCopiedAndComparedByItsOwnSize) {
    ExpectWrittenAndComparedBySize(EType::Bool, true);
    ExpectWrittenAndComparedBySize(EType::Int, -5);
    ExpectWrittenAndComparedBySize(EType::Float2, vec2<float>(1, 2));
    ExpectWrittenAndComparedBySize(EType::Float3, vec3<float>(1, 2, 3));
    ExpectWrittenAndComparedBySize(EType::Float4, vec4<float>(1, 2, 3, 4));
    ExpectWrittenAndComparedBySize(EType::Matrix, Matrix(2));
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
    EXPECT_EQ(size, sizeof(ParameterValues) + mSet.Count() * (sizeof(void*) + 2 * sizeof(int) + 1));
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

/// A parameter retyped while the values hold a value of its old shape, then written with its new type.
struct Retyping {
    const char* name;
    EType from;
    int arraySize;
    std::function<void(ParameterValues&, int)> writeOld;
    EType to;
    std::function<void(ParameterValues&, int)> writeNew;
    std::function<bool(const ParameterValues&, int)> holdsNew;
};

void PrintTo(const Retyping& retyping, std::ostream* out) {
    *out << retyping.name;
}

const mat4<float> kNewMatrix = Matrix(3);

const Retyping kRetypings[] = {
    {"SmallValueToMatrix", EType::Float, 0, [](ParameterValues& v, int i) { v.AsFloat(i, 5.0f); },
     EType::Matrix, [](ParameterValues& v, int i) { v.AsMatrix(i, kNewMatrix); },
     [](const ParameterValues& v, int i) { return v.AsMatrix(i) == kNewMatrix; }},
    {"ArrayToMatrix", EType::Float, 4,
     [](ParameterValues& v, int i) {
         const float four[] = {1, 2, 3, 4};
         v.AsFloatArray(i, four, 4);
     },
     EType::Matrix, [](ParameterValues& v, int i) { v.AsMatrix(i, kNewMatrix); },
     [](const ParameterValues& v, int i) { return v.AsMatrix(i) == kNewMatrix; }},
    {"MatrixToSmallValue", EType::Matrix, 0, [](ParameterValues& v, int i) { v.AsMatrix(i, Matrix(7)); },
     EType::Float2, [](ParameterValues& v, int i) { v.AsFloat2(i, vec2<float>(4, 5)); },
     [](const ParameterValues& v, int i) { return v.AsFloat2(i) == vec2<float>(4, 5); }},
    {"StringToSmallValue", EType::String, 0,
     [](ParameterValues& v, int i) { v.AsString(i, new KString(L"old")); }, EType::Float,
     [](ParameterValues& v, int i) { v.AsFloat(i, 2.5f); },
     [](const ParameterValues& v, int i) { return v.AsFloat(i) == 2.5f; }},
    {"SmallValueToString", EType::Int4, 0,
     [](ParameterValues& v, int i) { v.AsInt4(i, vec4<int>(1, 2, 3, 4)); }, EType::String,
     [](ParameterValues& v, int i) { v.AsString(i, new KString(L"new")); },
     [](const ParameterValues& v, int i) { return v.AsString(i) && v.AsString(i)->View() == L"new"; }},
    {"TextureArrayToMatrix", EType::Texture2, 3,
     [](ParameterValues& v, int i) { v.AsTextureInstanceArray(i, 1, AutoPtr(new TextureInstance)); },
     EType::Matrix, [](ParameterValues& v, int i) { v.AsMatrix(i, kNewMatrix); },
     [](const ParameterValues& v, int i) { return v.AsMatrix(i) == kNewMatrix; }},
};

class RetypedParameter : public testing::TestWithParam<Retyping> {};

// A value kept for the old shape is never read or written as the new one: it reads as the parameter's own
// value until written again, the write takes a cell of the new size, and the old value is disposed of by
// what it was.
TEST_P(RetypedParameter, TakesACellOfItsNewShape) {
    const Retyping& retyping = GetParam();
    AParameterSet set;
    set.Add(new AParameter(Intern(L"retyped"), retyping.from, retyping.arraySize));
    set.Add(new AParameter(Intern(L"neighbour"), EType::Float4, 0));
    ParameterValues values(set);
    values.AsFloat4(1, vec4<float>(1, 2, 3, 4));
    retyping.writeOld(values, 0);

    set[0]->Type(retyping.to);
    EXPECT_FALSE(values.HasValue(0));
    EXPECT_EQ(values.Storage(0), nullptr);
    EXPECT_FALSE(ParameterValues(values).HasValue(0));
    EXPECT_TRUE(values.ValueEquals(&values));

    retyping.writeNew(values, 0);
    EXPECT_TRUE(values.HasValue(0));
    EXPECT_TRUE(retyping.holdsNew(values, 0));
    EXPECT_TRUE(retyping.holdsNew(ParameterValues(values), 0));
    EXPECT_EQ(values.AsFloat4(1), vec4<float>(1, 2, 3, 4)) << "the neighbour is unharmed";
}

INSTANTIATE_TEST_SUITE_P(Shapes, RetypedParameter, testing::ValuesIn(kRetypings),
                         [](const testing::TestParamInfo<Retyping>& info) { return info.param.name; });

// A getter reads only a value of the parameter's own type: asked for another, or for an index whose parameter
// has left the set, it warns and reads the type's default, where it used to read past the cell or through
// null. A parameter's own typed setter refuses another type alike, rather than write past its cell.
TEST(HostileParameterReads, ReadAndWriteOnlyTheParametersOwnType) {
    Vyr::Test::MessageLog messages;
    AParameterSet set;
    set.Add(new AParameter(Intern(L"small"), EType::Float, 0));
    set.Add(new AParameter(Intern(L"leaving"), EType::Float4, 0));
    ParameterValues values(set);
    values.AsFloat(0, 2.5f);
    values.AsFloat4(1, vec4<float>(1, 2, 3, 4));
    const std::string otherType = "A parameter value of another type than the parameter's is refused: small";

    EXPECT_EQ(values.AsMatrix(0), mat4<float>());
    EXPECT_EQ(values.AsFloat4(0), vec4<float>());
    EXPECT_THAT(messages.Take(), testing::ElementsAre(otherType, otherType));
    EXPECT_EQ(values.AsString(0), nullptr);
    EXPECT_EQ(values.AsStruct(0), nullptr);
    EXPECT_EQ(values.AsBuffer(0), nullptr);
    EXPECT_EQ(values.AsTexture(0), nullptr);
    EXPECT_EQ(values.AsFloat(0), 2.5f);

    set.RemoveAt(1);
    EXPECT_EQ(values.AsFloat4(1), vec4<float>());
    EXPECT_EQ(values.AsFloat(7), 0.0f);
    const std::string missing = "A parameter value is asked for at an index without a parameter.";
    EXPECT_THAT(messages.Take(), testing::ElementsAre(missing, missing));

    AParameter& own = *set[0];
    own.AsMatrix(Matrix(3));
    EXPECT_EQ(own.AsMatrix(), mat4<float>());
    EXPECT_THAT(messages.Take(), testing::ElementsAre(otherType, otherType));
    EXPECT_EQ(own.AsFloat(), 0.0f) << "the parameter's own value is as it was";
}

} // namespace
} // namespace Vyr::Devices
