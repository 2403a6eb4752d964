/*
 * Exercises ParameterValues, which keeps one cell per parameter of an AParameterSet and falls back
 * on the parameter's own value where a cell is empty. The tests declare parameters first, build
 * the values from the set, and then address them by index or by interned name. Writes are judged
 * by two outcomes: what a later read answers, and whether the index was marked dirty. Copying and
 * comparing are checked between two sets of values and between values and single parameters.
 */
#include "support/Messages.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/effects/parameters/StructWrapper.h"
#include "vyr/states/DeviceState.h"
#include "vyr/textures/LODTexture.h"
#include "vyr/textures/TextureInstance.h"

#include <gmock/gmock.h>

#include <cmath>

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using EType = AParameter::EType;

// GoogleTest builds a new fixture for each test, so the set starts empty and the first declared
// parameter has index 0.
class ParameterValuesTest : public testing::Test {
protected:
    /// Answers the new parameter's index.
    int Declare(EType type, int arraySize = 0) {
        // The name is composed before Add runs, so it carries the index that is returned: the
        // first parameter is p0 at index 0. Names thus stay distinct within a set, which the
        // lookups by name rely on.
        mSet.Add(new AParameter(Intern(L"p" + std::to_wstring(mSet.Count())), type, arraySize));
        return mSet.Count() - 1;
    }

    /// Whether `write` marks the index.
    template <class Write>
    static bool Marks(ParameterValues& values, int index, Write write) {
        // Values are dirty from their construction and from earlier writes, so the marks are
        // cleared first and only `write` can set one.
        values.ClearDirty();
        write();
        // The mark for the whole must agree with that of the index. A write that left `index`
        // alone but marked another one would fail here.
        EXPECT_EQ(values.IsDirty(), values.IsDirty(index));
        return values.IsDirty(index);
    }

    AParameterSet mSet;
};

TEST_F(ParameterValuesTest, AnEmptyCellMeansTheParametersOwnValue) {
    const int index = Declare(EType::Float);
    mSet[index]->AsFloat(2.0f);
    ParameterValues values(mSet);
    const ParameterValues fresh(mSet);
    // New values count as dirty although no cell is filled, and reading then yields the
    // parameter's 2.0.
    EXPECT_TRUE(values.IsDirty(index));
    EXPECT_FALSE(values.HasValue(index));
    EXPECT_EQ(values.AsFloat(index), 2.0f);

    const float three = 3.0f;
    // The answer tells whether the name was found in the set.
    EXPECT_TRUE(values.SetPointerByName(mSet[index]->Name(), &three, 0));
    EXPECT_FALSE(values.SetPointerByName(Intern(L"absent"), &three, 0));
    EXPECT_EQ(values.AsFloat(index), 3.0f);
    EXPECT_FALSE(values.ValueEquals(&fresh));
    // Equality goes by the value that a read yields: a cell holding 2.0 equals an empty cell over
    // a parameter of 2.0.
    values.AsFloat(index, 2.0f);
    EXPECT_TRUE(values.ValueEquals(&fresh));

    // Copying from an empty cell empties the target as well, instead of storing the 2.0 that a
    // read would give.
    EXPECT_TRUE(values.CopyValue(index, fresh, index));
    EXPECT_FALSE(values.HasValue(index));
    // Only index 0 exists here, so 1 lies past the end, and an integer read there answers -1.
    EXPECT_EQ(values.AsInt(1), -1);
}

// A texture, a sampler and a structure are found by name, and taken only by a parameter of their kind.
TEST_F(ParameterValuesTest, ObjectsAreSetByNameOnParametersOfTheirKind) {
    const int texture = Declare(EType::Texture2);
    const int sampler = Declare(EType::Sampler);
    const int wrapped = Declare(EType::Struct);
    const int scalar = Declare(EType::Float);
    ParameterValues values(mSet);
    const AutoPtr<TextureInstance> image = new TextureInstance;
    const AutoPtr<ASamplerState> state = new ASamplerState;
    vec4<float> data[2];
    const AutoPtr<AStructWrapper> wrapper = new StructWrapper(data, false, 2);

    EXPECT_TRUE(values.SetPointerByName(mSet[texture]->Name(), image.Get(), 0));
    EXPECT_TRUE(values.SetPointerByName(mSet[sampler]->Name(), state.Get(), 0));
    EXPECT_TRUE(values.SetPointerByName(mSet[wrapped]->Name(), wrapper.Get(), 0));
    EXPECT_EQ(values.AsTexture(texture), image);
    EXPECT_EQ(values.AsSampler(sampler), state);
    EXPECT_EQ(values.AsStruct(wrapped), wrapper);
    for (UString* absent : {Intern(L"absent")}) {
        EXPECT_FALSE(values.SetPointerByName(absent, image.Get(), 0));
        EXPECT_FALSE(values.SetPointerByName(absent, state.Get(), 0));
        EXPECT_FALSE(values.SetPointerByName(absent, wrapper.Get(), 0));
    }

    EXPECT_TRUE(values.SetPointerByName(mSet[scalar]->Name(), state.Get(), 0)) << "found, though not taken";
    EXPECT_EQ(values.AsSampler(scalar), nullptr);
    // Setting the sampler that is already held is no change, while replacing it with null is one.
    // A texture parameter refuses a sampler and stays unmarked.
    EXPECT_FALSE(Marks(values, sampler, [&] { values.AsSampler(sampler, state); }));
    EXPECT_TRUE(Marks(values, sampler, [&] { values.AsSampler(sampler, nullptr); }));
    EXPECT_FALSE(Marks(values, texture, [&] { values.AsSampler(texture, state); }));
}

TEST_F(ParameterValuesTest, MarksOnlyRealChangesOfTheRightType) {
    const int scalar = Declare(EType::Float);
    const int pair = Declare(EType::Float2);
    const int choice = Declare(EType::Enum);
    const int color = Declare(EType::Color);
    const int texture = Declare(EType::Texture2);
    const int text = Declare(EType::String);
    ParameterValues values(mSet);
    const AutoPtr<TextureInstance> instance = new TextureInstance;
    // Cells are filled beforehand so that the checks below compare with a stored value and not
    // with an empty cell.
    values.AsFloat(scalar, 0.0f);
    values.AsFloat2(pair, {0.0f, 0.0f});
    values.AsTexture(texture, instance);

    // A single float is compared by value: -0.0 equals 0.0 and leaves no mark, while NaN equals
    // nothing, itself included, and so marks each time it is written.
    EXPECT_FALSE(Marks(values, scalar, [&] { values.AsFloat(scalar, -0.0f); }));
    EXPECT_TRUE(Marks(values, scalar, [&] { values.AsFloat(scalar, NAN); }));
    EXPECT_TRUE(Marks(values, scalar, [&] { values.AsFloat(scalar, NAN); }));
    EXPECT_FALSE(Marks(values, scalar, [&] { values.AsInt(scalar, 1); }));
    EXPECT_FALSE(Marks(values, pair, [&] { values.AsFloat2(pair, {0.0f, 0.0f}); }));
    // Unlike a single float, a pair tells -0.0 from 0.0.
    EXPECT_TRUE(Marks(values, pair, [&] { values.AsFloat2(pair, {0.0f, -0.0f}); }));
    EXPECT_FALSE(Marks(values, choice, [&] { values.AsInt(choice, 1); }));
    EXPECT_TRUE(Marks(values, color, [&] { values.AsFloat3(color, {1, 2, 3}); }));
    // A texture marks its index even when the same instance is set again, which a sampler does
    // not.
    EXPECT_TRUE(Marks(values, texture, [&] { values.AsTexture(texture, instance); }));
    // Neither index takes a float: -1 is outside the set, and 5 is the string parameter declared
    // last.
    EXPECT_FALSE(Marks(values, scalar, [&] { values.AsFloat(-1, 1.0f), values.AsFloat(5, 1.0f); }));

    // A string is taken over only by a string parameter, and its own text again changes nothing.
    const auto refused = std::make_unique<KString>(L"refused");
    values.AsFloat(scalar, 1.0f);
    EXPECT_FALSE(Marks(values, scalar, [&] { values.AsString(scalar, refused.get()); }));
    EXPECT_EQ(values.AsFloat(scalar), 1.0f);
    // The accepted string passes to the values, so the test must not delete it. The refused one
    // stays with its unique_ptr.
    auto* const taken = new KString(L"taken");
    EXPECT_TRUE(Marks(values, text, [&] { values.AsString(text, taken); }));
    // Handing over the pointer that is already held must not free it, since the text is read again
    // right after.
    EXPECT_FALSE(Marks(values, text, [&] { values.AsString(text, taken); }));
    EXPECT_EQ(values.AsString(text)->View(), L"taken");
}

TEST_F(ParameterValuesTest, AShortFirstWriteLeavesTheRestOfAnArrayZero) {
    const int index = Declare(EType::Float, 3);
    const float own[] = {7, 8, 9};
    mSet[index]->AsFloatArray(own, 3);

    ParameterValues byArray(mSet);
    EXPECT_THAT(std::span(byArray.AsFloatArray(index), 3), ElementsAre(7, 8, 9));
    // The count is 1, so only the 8 at own[1] is written. The new cell becomes 8, 0, 0; the
    // parameter's own 8 and 9 do not show through behind it.
    byArray.AsFloatArray(index, own + 1, 1);
    EXPECT_THAT(std::span(byArray.AsFloatArray(index), 3), ElementsAre(8, 0, 0));

    ParameterValues bySingle(mSet);
    // A single float written to an array is its first entry and zeroes the others in the same way,
    // giving 8, 0, 0 again.
    bySingle.AsFloat(index, 8.0f);
    EXPECT_TRUE(bySingle.ValueEquals(&byArray));
}

TEST_F(ParameterValuesTest, CopiesOnlyBetweenTypesThatAreStoredAlike) {
    const int vector = Declare(EType::Float3);
    const int cube = Declare(EType::TextureCube);
    ParameterValues values(mSet);
    AParameter color(nullptr, EType::Color);
    color.AsFloat3(1, 2, 3);
    const AParameter flat(nullptr, EType::Texture2);
    AParameter array(nullptr, EType::Float3, 2);

    // Color goes into Float3 and a flat texture into a cube parameter. A texture does not go into
    // a vector, nor does an array of two go into a single vector, in either direction.
    EXPECT_TRUE(values.CopyValue(vector, &color));
    EXPECT_TRUE(values.CopyValue(cube, &flat));
    EXPECT_FALSE(values.CopyValue(vector, &flat));
    EXPECT_FALSE(values.CopyValue(vector, &array));
    EXPECT_FALSE(values.CopyValue(&array, vector));

    AParameter back(nullptr, EType::Color);
    EXPECT_TRUE(values.CopyValue(&back, vector));
    EXPECT_EQ(back.AsFloat3(), vec3<float>(1, 2, 3));
    // The value arrives in the parameter without making it count as set.
    EXPECT_FALSE(back.IsSet());
}

TEST_F(ParameterValuesTest, ReportsATypeThatItCannotCompare) {
    Vyr::Test::MessageLog log;
    Declare(EType::LongLong);
    const ParameterValues values(mSet);
    // Comparing the values with themselves takes no shortcut: the type is still examined, reported
    // and answered with false.
    EXPECT_FALSE(values.ValueEquals(&values));
    EXPECT_THAT(log.Take(), ElementsAre("Unrecognized parameter type."));
}

// A single texture given to an array of textures is its first entry, whatever the array's index.
TEST_F(ParameterValuesTest, ASingleTextureFillsTheFirstEntryOfAnArray) {
    // This array takes index 0 so that the tested one has index 1. Code that confused the
    // parameter's index with the entry's would fill entry 1 instead of entry 0.
    Declare(EType::Texture2, 2);
    const int array = Declare(EType::Texture2, 2);
    ParameterValues values(mSet);
    const AutoPtr<TextureInstance> instance = new TextureInstance;
    EXPECT_TRUE(Marks(values, array, [&] { values.AsTexture(array, instance); }));
    EXPECT_EQ(values.AsTextureInstanceArray(array, 0), instance);
    EXPECT_EQ(values.AsTextureInstanceArray(array, 1), nullptr);
    EXPECT_EQ(values.AsTexture(array), instance);
    EXPECT_EQ(values.AsTexture(0), nullptr);
    EXPECT_FALSE(Marks(values, array, [&] { values.AsTextureInstanceArray(array, 2, instance); }))
        << "an entry beyond the array";
}

TEST_F(ParameterValuesTest, NoticesALODTextureThatWasSetBeforeTheMarksWereCleared) {
    const int array = Declare(EType::Texture2, 3);
    ParameterValues values(mSet);
    EXPECT_FALSE(values.HasLODTexture());

    // The texture sits in the last of three entries, so a search that stopped at the first would
    // miss it.
    values.AsTextureInstanceArray(array, 2, new TextureInstance(new LODTexture(nullptr)));
    values.ClearDirty();
    EXPECT_TRUE(values.HasLODTexture());
    EXPECT_TRUE(values.HasLODTexture()) << "as it answered before";
    EXPECT_TRUE(ParameterValues(values).HasLODTexture());

    // Removing the texture must show at once, while the index is still marked, and also after the
    // marks are gone.
    values.AsTextureInstanceArray(array, 2, nullptr);
    EXPECT_FALSE(values.HasLODTexture());
    values.ClearDirty();
    EXPECT_FALSE(values.HasLODTexture());
}

} // namespace
} // namespace Vyr::Devices
