/*
 * Checks effect parameters and what surrounds them: their descriptions and annotations, the sets
 * that hold them and the script debug hook. The parameter tests write a value by one route and
 * read it back, then look at the dirty flag, the global count of changes or the reference count of
 * a held object to see side effects. Copies get special attention, because a value may lie inside
 * the parameter or in separate storage and may own something. The set tests then check membership,
 * sharing and release, and the last test follows calls through a globally installed hook.
 */
#include "support/Messages.h"
#include "vyr/effects/parameters/Annotations.h"
#include "vyr/effects/parameters/ParamDesc.h"
#include "vyr/effects/parameters/Parameter.h"
#include "vyr/effects/parameters/ParameterInterfaces.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/effects/parameters/StructWrapper.h"
#include "vyr/objects/Text.h"
#include "vyr/textures/TextureDesc.h"
#include "vyr/textures/TextureInstance.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using EType = AParameter::EType;

// An array size of 0 makes a parameter with a single value; 1 already makes an array, which some
// tests below depend on.
AutoPtr<AParameter> NewParameter(EType type, int arraySize = 0, const wchar_t* name = L"p") {
    return new AParameter(Intern(name), type, arraySize);
}

// The cast is needed because Clone returns a more general type.
AutoPtr<AParameter> CloneOf(const AParameter& parameter) {
    return static_cast<AParameter*>(parameter.Clone());
}

TEST(Parameter, ConstructorsSetTheFlagsThatDocumentsStore) {
    // The whole flag word is compared, so a constructor that sets one bit too many fails as surely
    // as one that forgets a bit.
    EXPECT_EQ(NewParameter(EType::Float)->Flags(), 0x10100000u);
    EXPECT_EQ(NewParameter(EType::Sampler)->Flags(), 0x10100001u);
    EXPECT_EQ(AParameter(Intern(L"p"), 1.5f, false, true).Flags(), 0x30800040u);

    AParameter parameter;
    parameter.ActivationGroup(EParameterActivationGroup::LightingLocale);
    // The second group has to replace the first. Combining the bits of both would leave traces of
    // LightingLocale in the word checked next.
    parameter.ActivationGroup(EParameterActivationGroup::Lighting);
    EXPECT_EQ(parameter.Flags(), 0x02100000u);
    EXPECT_EQ(parameter.ActivationGroup(), EParameterActivationGroup::Lighting);
}

// Only a position and a matrix can be moved from one locale into another.
TEST(Parameter, OnlyPositionsAndMatricesCanDependOnTheLocale) {
    for (const auto& [type, canBe] :
         {std::pair{EType::Float3, true}, std::pair{EType::Float4x4, true}, std::pair{EType::Matrix, true},
          std::pair{EType::Float4, false}, std::pair{EType::Color, false}}) {
        SCOPED_TRACE(ToBits(type));
        const AutoPtr<AParameter> parameter = NewParameter(type);
        // The setter answers with the state that results, so a type that cannot depend on the
        // locale answers false even when asked for true.
        EXPECT_EQ(parameter->IsLocaleDependent(true), canBe);
        EXPECT_EQ(parameter->IsLocaleDependent(), canBe);
        parameter->IsLocaleDependent(false);
        EXPECT_FALSE(parameter->IsLocaleDependent());
    }
}

TEST(Parameter, ArraySettersMarkOnlyARealChange) {
    const AutoPtr<AParameter> parameter = NewParameter(EType::Float, 4);
    const float values[] = {1, 2, 3, 4, 5};
    // Two values go into an array of four; the entries behind them keep their initial 0.
    parameter->AsFloatArray(values, 2);
    EXPECT_THAT(std::span(parameter->AsFloatArray(), 4), ElementsAre(1, 2, 0, 0));

    parameter->IsDirty(false);
    parameter->AsFloatArray(values, 2);
    // Five values do not fit into four entries, and the call is refused as a whole. Writing just
    // the first four would change the third entry from 0 to 3 and mark the parameter dirty.
    parameter->AsFloatArray(values, 5);
    const int ints[] = {7};
    // Integers are not converted for a float array: the call changes nothing, and the getter for
    // integers answers null.
    parameter->AsIntArray(ints, 1);
    EXPECT_FALSE(parameter->IsDirty());
    EXPECT_EQ(parameter->AsIntArray(), nullptr);

    // Starts at the second value and takes four, which gives 2, 3, 4, 5.
    parameter->SetPointer(values + 1, 4);
    EXPECT_TRUE(parameter->IsDirty());
    EXPECT_THAT(std::span(parameter->AsFloatArray(), 4), ElementsAre(2, 3, 4, 5));
}

TEST(Parameter, ReportsTypesThatHaveNoSuchForm) {
    Vyr::Test::MessageLog log;
    // Stays null through every failed call below, so a caller has nothing to release after a false
    // answer.
    void* cell = nullptr;
    for (const EType type : {EType::Color, EType::Toggle, EType::Sampler, EType::String, EType::Undefined}) {
        EXPECT_FALSE(AParameter::BoxParameter(type, cell, 4, nullptr, 0));
        EXPECT_THAT(log.Take(), ElementsAre("Unrecognized type in BoxParameter()."));
    }
    // With size 0 these types get a different message from the ones above, which were asked for as
    // arrays of four. LineStream fails as an array too.
    for (const EType type : {EType::Retired, EType::LineStream, EType{60}}) {
        EXPECT_FALSE(AParameter::BoxParameter(type, cell, 0, nullptr, 0));
        EXPECT_THAT(log.Take(), ElementsAre("bad param type"));
    }
    EXPECT_FALSE(AParameter::BoxParameter(EType::LineStream, cell, 2, nullptr, 0));
    EXPECT_EQ(cell, nullptr);
}

// A text parameter made without a text holds none, and so do its copies; an empty text is one.
TEST(Parameter, ATextParameterMadeWithoutATextHoldsNone) {
    for (const EType type : {EType::String, EType::FileName}) {
        SCOPED_TRACE(static_cast<int>(type));
        const AutoPtr<AParameter> text = NewParameter(type);
        EXPECT_EQ(text->AsString(), nullptr);
        EXPECT_EQ(CloneOf(*text)->AsString(), nullptr);
        // The cast selects the overload for KString, as a bare null would fit the one for wide
        // characters too. Setting a null text stores an empty one, so afterwards the getter no
        // longer answers null.
        text->AsString(static_cast<const KString*>(nullptr));
        ASSERT_NE(text->AsString(), nullptr);
        EXPECT_TRUE(text->AsString()->IsEmpty());
    }
}

TEST(Parameter, CopyNeedsTheSameTypeAndCopyValueTheSameStorage) {
    const AutoPtr<AParameter> color = NewParameter(EType::Color);
    color->AsFloat3(1, 2, 3);
    const AutoPtr<AParameter> vector = NewParameter(EType::Float3);

    // Color and Float3 are different types, so Copy does nothing and the target stays unset.
    // CopyValue looks at the storage, which is three floats for both, and goes through.
    vector->Copy(color);
    EXPECT_FALSE(vector->IsSet());
    vector->CopyValue(color);
    EXPECT_TRUE(vector->IsSet());
    EXPECT_EQ(vector->AsFloat3(), vec3<float>(1, 2, 3));

    // The element type matches, but an array of two cannot take a single value, so CopyValue
    // refuses.
    const AutoPtr<AParameter> array = NewParameter(EType::Float3, 2);
    array->CopyValue(color);
    EXPECT_FALSE(array->IsSet());
}

// Whatever writes a parameter's own value marks it dirty and moves the count of changes, by which what was
// sent for the parameter is known to be stale, also when the value comes from a clean source.
TEST(Parameter, EveryWriteOfTheOwnValueIsCounted) {
    const AutoPtr<AParameter> green = NewParameter(EType::Color);
    green->AsFloat3(0, 1, 0);
    // The source is made clean on purpose: a copy that took over the dirty flag along with the
    // value would leave its target clean and fail below.
    green->IsDirty(false);
    AParameterSet set;
    set.Add(CloneOf(*green));
    const ParameterValues values(set);
    // Each entry is one way to write a value, with a label that the trace prints on failure. A new
    // way of writing belongs in this table.
    const struct {
        const char* road;
        std::function<void(AParameter&)> write;
    } roads[] = {
        {"a typed setter", [](AParameter& p) { p.AsFloat3(0, 1, 0); }},
        {"Copy", [&](AParameter& p) { p.Copy(green); }},
        {"CopyValue", [&](AParameter& p) { p.CopyValue(green); }},
        {"CopyValue of parameter values", [&](AParameter& p) { EXPECT_TRUE(values.CopyValue(&p, 0)); }},
        {"assignment", [&](AParameter& p) { p = *green; }},
        {"Type", [](AParameter& p) { p.Type(EType::Float3); }},
    };
    for (const auto& [road, write] : roads) {
        SCOPED_TRACE(road);
        const AutoPtr<AParameter> parameter = NewParameter(EType::Color);
        parameter->IsDirty(false);
        // The count is shared by all parameters, so it is read after the new parameter is set up
        // and compared with itself, not with a fixed number. A write may move it by more than one.
        const std::uint64_t before = AParameter::ValueChanges();
        write(*parameter);
        EXPECT_GT(AParameter::ValueChanges(), before);
        EXPECT_TRUE(parameter->IsDirty());
    }
}

// Both leave one value under an array size; the address sanitizer sees anything that reads an array there.
TEST(Parameter, ASingleValueUnderAnArraySizeIsNoArray) {
    // Changing the type keeps the array size of 4 but leaves room for one integer. MaxLightCount
    // reaches the same state from the other side, by giving a size to a single value.
    const AutoPtr<AParameter> retyped = NewParameter(EType::Float, 4);
    retyped->Type(EType::Int);
    const AutoPtr<AParameter> lightCount = NewParameter(EType::Int);
    lightCount->MaxLightCount(4);

    for (AParameter* parameter : {retyped.Get(), lightCount.Get()}) {
        const int values[] = {1, 2, 3, 4};
        parameter->AsInt(9);
        // Must be ignored: four integers would run past the single one stored. That the clone
        // still reads 9 shows that nothing was written.
        parameter->AsIntArray(values, 4);
        // Has no expectation of its own. The target is a real array of four, so trusting the
        // source's array size would read three integers too many.
        NewParameter(EType::Int, 4)->CopyValue(parameter);
        EXPECT_EQ(parameter->ArraySize(), 4);
        EXPECT_EQ(parameter->AsIntArray(), nullptr);
        EXPECT_EQ(CloneOf(*parameter)->AsInt(), 9);
    }
}

// Small values live inside the parameter and larger ones beside it: copies, assignments and a change of type
// must give each parameter a value of its own either way.
TEST(Parameter, CopiesAndAssignmentsKeepTheirOwnValues) {
    const mat4<float> matrix = Vyr::Identity();
    const AutoPtr<AParameter> small = NewParameter(EType::Float3);
    small->AsFloat3(1, 2, 3);
    const AutoPtr<AParameter> large = NewParameter(EType::Float4x4);
    large->AsMatrix(matrix);

    // Float3 is the small case, Float4x4 the large one. Assigning large and then small to the same
    // copy takes its value out of the parameter and back in again.
    const AutoPtr<AParameter> copy = CloneOf(*small);
    copy->AsFloat3(4, 5, 6);
    EXPECT_EQ(small->AsFloat3(), vec3<float>(1, 2, 3));
    EXPECT_EQ(copy->AsFloat3(), vec3<float>(4, 5, 6));

    *copy = *large;
    EXPECT_EQ(copy->AsMatrix(), matrix);
    // Equal matrices at the same address would mean shared storage, where a write to one parameter
    // changes the other and both would release it.
    EXPECT_NE(copy->Storage(), large->Storage());
    *copy = *small;
    EXPECT_EQ(copy->AsFloat3(), vec3<float>(1, 2, 3));

    copy->Type(EType::Float4x4);
    copy->AsMatrix(matrix);
    // Shrinking from a matrix must give a zeroed Float2, not the first two numbers of the old
    // matrix.
    copy->Type(EType::Float2);
    EXPECT_EQ(copy->AsFloat2(), vec2<float>(0, 0));
    EXPECT_EQ(large->AsMatrix(), matrix);
}

// Does nothing when called. The tests need just its address, to see whether an activation function
// survives cloning and assignment.
void NoActivation(ADrawContext&, const AParameter*&, const ParameterValues*, int,
                  IParameterActivationTarget*) {}

// Values on either side of the size that a parameter keeps inside itself, the ones that need an alignment of
// 8, and values that own or hold something. Assigning each to a copy of each must leave the copy with exactly
// that value, the sources with theirs, and every held object released once.
TEST(Parameter, AssignmentsBetweenValuesInsideAndBesideKeepEveryValue) {
    const AutoPtr<TextureInstance> texture = new TextureInstance;
    // Pairs a type with a way to set a telling value and a check that recognises exactly that
    // value. The check must fail on a default value, because the test also uses it to prove that a
    // value is gone.
    struct Sample {
        EType type;
        std::function<void(AParameter&)> set;
        std::function<bool(const AParameter&)> holds;
    };
    // The numbers are chosen to expose narrowing: -(1ll << 40) - 3 does not fit into 32 bits, 0.1
    // loses digits as a float, and -2.5e300 is beyond the range of a float.
    const Sample samples[] = {
        {EType::Bool, [](AParameter& p) { p.AsBool(true); }, [](const AParameter& p) { return p.AsBool(); }},
        {EType::LongLong, [](AParameter& p) { p.AsLongLong(-(1ll << 40) - 3); },
         [](const AParameter& p) { return p.AsLongLong() == -(1ll << 40) - 3; }},
        {EType::Double2, [](AParameter& p) { p.AsDouble2(0.1, -2.5e300); },
         [](const AParameter& p) { return p.AsDouble2() == vec2<double>(0.1, -2.5e300); }},
        {EType::Box2, [](AParameter& p) { p.AsBox2(_Box2(1, 2, 3, 4)); },
         [](const AParameter& p) { return p.AsBox2() == _Box2(1, 2, 3, 4); }},
        {EType::Double3, [](AParameter& p) { p.AsDouble3(1.0, 2.0, 3.0); },
         [](const AParameter& p) { return p.AsDouble3() == vec3<double>(1.0, 2.0, 3.0); }},
        {EType::String, [](AParameter& p) { p.AsString(L"text"); },
         [](const AParameter& p) { return p.AsString() && p.AsString()->View() == L"text"; }},
        {EType::Texture2, [&](AParameter& p) { p.AsTexture(texture); },
         [&](const AParameter& p) { return p.AsTexture() == texture.Get(); }},
    };
    std::vector<AutoPtr<AParameter>> sources;
    for (const Sample& sample : samples) {
        sources.push_back(NewParameter(sample.type));
        sample.set(*sources.back());
        sources.back()->ActivationFunction(NoActivation);
    }
    // Runs through 7 times 7 pairs, including each type assigned to itself.
    for (std::size_t to = 0; to < std::size(samples); ++to) {
        for (std::size_t from = 0; from < std::size(samples); ++from) {
            SCOPED_TRACE(testing::Message() << "from " << from << " to " << to);
            // The copy starts with the value of one sample and is then assigned from a temporary
            // clone of another. The temporary dies at the end of its statement, so a copy that
            // borrowed its storage would be caught by the checks that follow.
            const AutoPtr<AParameter> copy = CloneOf(*sources[from]);
            *copy = *CloneOf(*sources[to]);
            EXPECT_TRUE(samples[to].holds(*copy));
            EXPECT_EQ(copy->ActivationFunction(), &NoActivation);
            // Storage inside the parameter must be aligned for doubles no matter which type is
            // held, since the same space serves them all.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy->Storage()) % alignof(double), 0u);
            // Going back to the first type must not bring its old value back. When both samples
            // are the same, this also shows that setting the current type again resets the value.
            copy->Type(samples[from].type);
            EXPECT_FALSE(samples[from].holds(*copy));
            EXPECT_TRUE(samples[from].holds(*sources[from]));
        }
    }
    // One reference is the test's own and one belongs to the texture sample in the sources.
    // Anything above 2 is a reference leaked by one of the copies, anything below a double
    // release.
    EXPECT_EQ(texture->RefCount(), 2);
    sources.clear();
    EXPECT_EQ(texture->RefCount(), 1);
}

// A one-entry array is still a list, whose first entry is the parameter's texture, and is released as one.
TEST(Parameter, ChangingTheTypeReleasesTheValue) {
    for (const int size : {1, 2}) {
        SCOPED_TRACE(size);
        const AutoPtr<TextureInstance> texture = new TextureInstance;
        const AutoPtr<AParameter> parameter = NewParameter(EType::Texture2, size);
        // Fills the last entry. With size 1 that is entry 0, which AsTexture returns; with size 2
        // it is entry 1, and entry 0 stays empty.
        parameter->AsTextureInstanceArray(size - 1, texture);
        EXPECT_EQ(texture->RefCount(), 2);
        EXPECT_EQ(parameter->AsTexture(), size == 1 ? texture.Get() : nullptr) << "the first entry";

        // The new type knows nothing of textures, so the list has to be released under the old
        // type before the change. The count falling from 2 to 1 shows it.
        parameter->Type(EType::Float);
        EXPECT_EQ(texture->RefCount(), 1);
        EXPECT_FALSE(parameter->IsSet());
        EXPECT_FALSE(parameter->TestFlag(AParameter::FlagExternalValue));
    }
}

// Making an array answers true: a list of empty entries, or the one wrapper of an array of structures.
TEST(Parameter, BoxingAnArrayAnswersThatItMadeOne) {
    void* list = nullptr;
    EXPECT_TRUE(AParameter::BoxParameter(EType::Texture2, list, 1, nullptr, 0));
    ASSERT_NE(list, nullptr);
    // The list belongs to the caller and must be disposed of with the type and size it was made
    // with.
    AParameter::DisposeValue(EType::Texture2, list, 1);
    void* wrapper = nullptr;
    // For structures a true answer does not promise a value: the cell is still null, so callers
    // must check it before use.
    EXPECT_TRUE(AParameter::BoxParameter(EType::Struct, wrapper, 3, nullptr, 0));
    EXPECT_EQ(wrapper, nullptr);
}

TEST(Parameter, SkipsAnOwnedWrapperOverTheDataItHolds) {
    vec4<float> data[2];
    const AutoPtr<AParameter> parameter = NewParameter(EType::Struct);
    // Two vectors of four floats at 4 bytes each make the 32 bytes expected next.
    parameter->AsStruct(new StructWrapper(data, false, 2));
    EXPECT_EQ(parameter->AsStruct()->GetSize(), 32);
    parameter->IsDirty(false);

    const AutoPtr<AStructWrapper> owned = new StructWrapper(data, true, 2);
    // The new wrapper covers the same data but is marked as owned, so the parameter skips it and
    // stays clean. Once Owned is false, the same wrapper is accepted and becomes the one that the
    // getter returns.
    parameter->AsStruct(owned);
    EXPECT_FALSE(parameter->IsDirty());
    owned->Owned(false);
    parameter->AsStruct(owned);
    EXPECT_EQ(parameter->AsStruct(), owned);
}

TEST(Parameter, AChoiceSelectsAmongItsOptions) {
    UString* const options[] = {Intern(L"low"), Intern(L"mid"), Intern(L"high")};
    // The arguments after the name are the selected index, 1, and the number of options, 3.
    // Cloning a temporary shows that the options and the description are carried over.
    const AutoPtr<AParameter> choice = CloneOf(AParameter(Intern(L"Quality"), 1, 3, options, true, false));
    EXPECT_EQ(choice->SelectedOption(), options[1]);
    // The maximum is the number of options, not the last valid index, which is 2.
    EXPECT_EQ(choice->Desc()->MaxValue(), 3.0f);
    EXPECT_STREQ(choice->Desc()->UIName()->Text(), L"Quality");

    choice->SelectedOption(options[2]);
    // A name that is not among the options is ignored, so the selection stays at index 2.
    choice->SelectedOption(Intern(L"other"));
    EXPECT_EQ(choice->AsEnum(), 2);
    // The default is stored as an integer index and stays at the initial 1 when the selection
    // moves.
    EXPECT_EQ(*static_cast<int*>(choice->Desc()->DefaultValue()), 1);
}

// A ranged integer describes its range and default; a described flag and a described float keep theirs, also
// in a copy; only textures and buffers take a subtype.
TEST(Parameter, RangedAndDescribedValuesKeepTheirDescriptions) {
    // The numbers are the value 4, the range from 1 to 9 and the step 2. The initial value doubles
    // as the default.
    const AutoPtr<AParameter> count = CloneOf(AParameter(Intern(L"Count"), 4, 1, 9, 2, true, false));
    EXPECT_EQ(count->AsInt(), 4);
    EXPECT_STREQ(count->Desc()->UIName()->Text(), L"Count");
    EXPECT_EQ(count->Desc()->UIType(), Intern(L"integer"));
    EXPECT_EQ(count->Desc()->MinValue(), 1.0f);
    EXPECT_EQ(count->Desc()->MaxValue(), 9.0f);
    EXPECT_EQ(count->Desc()->StepValue(), 2.0f);
    EXPECT_EQ(*static_cast<int*>(count->Desc()->DefaultValue()), 4);

    const AParamDesc flag(KString(L"Shown"), true);
    const AutoPtr<AParamDesc> copy(static_cast<AParamDesc*>(flag.Clone()));
    EXPECT_EQ(copy->UIType(), Intern(L"bool"));
    // DefaultValue returns an untyped pointer, so this type has to be known before the pointer is
    // cast.
    EXPECT_EQ(copy->DefaultValueType(), EParameterType::Bool);
    EXPECT_TRUE(*static_cast<bool*>(copy->DefaultValue()));
    EXPECT_STREQ(copy->UIName()->Text(), L"Shown");

    AParamDesc amount(KString(L"Amount"), true);
    // Takes minimum, maximum, step and default in that order. It also turns the default from a
    // flag into a float, so reading it as a bool afterwards would be wrong.
    amount.SetRange(0.5f, 2.5f, 0.25f, 1.5f);
    EXPECT_EQ(amount.MinValue(), 0.5f);
    EXPECT_EQ(amount.MaxValue(), 2.5f);
    EXPECT_EQ(amount.StepValue(), 0.25f);
    EXPECT_EQ(amount.DefaultValueType(), EParameterType::Float);
    EXPECT_EQ(*static_cast<float*>(amount.DefaultValue()), 1.5f);

    const AutoPtr<AParameter> texture = NewParameter(EType::Texture2), scalar = NewParameter(EType::Float);
    texture->SubType(EParameterSubType::Float4);
    // Ignored without an error: the subtype of a plain float remains None.
    scalar->SubType(EParameterSubType::Float4);
    EXPECT_EQ(texture->SubType(), EParameterSubType::Float4);
    EXPECT_EQ(scalar->SubType(), EParameterSubType::None);
}

TEST(Parameter, WellKnownAnnotationsFillTheDescriptionsAndOthersAreStored) {
    const AutoPtr<AParameter> source = NewParameter(EType::Texture3);
    const int sizes[] = {4, 5, 6};
    const float half = 0.5f;
    EXPECT_TRUE(source->AddAnnotation("UIName", EType::String, L"Noise"));
    // Well-known names match in any case, and an integer is converted: the first entry, 4, becomes
    // the minimum 4.0.
    EXPECT_TRUE(source->AddAnnotation("uimin", EType::Int, sizes));
    // True does not mean that the value was used. A text cannot be a maximum, so it is dropped and
    // MaxValue still reads 1.0 below.
    EXPECT_TRUE(source->AddAnnotation("uimax", EType::String, L"ignored"));
    // Sets width 4, height 5 and depth 6 at once. The later Width annotation replaces the 4 with
    // 7, so the description ends as 7, 5, 6.
    EXPECT_TRUE(source->AddAnnotation("Dimensions", EType::Int, sizes, 3));
    EXPECT_TRUE(source->AddAnnotation("ResourceName", EType::String, L"noise.dds"));
    const float step = 0.25f;
    const int width = 7;
    const std::pair<const char*, const wchar_t*> texts[] = {{"UIHelp", L"how much"}, {"UIType", L"Dial"},
                                                            {"UIWidget", L"Slider"}, {"ResourceType", L"3D"},
                                                            {"Format", L"A8R8G8B8"}, {"Function", L"Fill"}};
    for (const auto& [name, text] : texts) {
        EXPECT_TRUE(source->AddAnnotation(name, EType::String, text)) << name;
    }
    EXPECT_TRUE(source->AddAnnotation("UIStep", EType::Float, &step));
    EXPECT_TRUE(source->AddAnnotation("Width", EType::Int, &width));
    // What went into the descriptions is not stored a second time as an annotation.
    EXPECT_FALSE(source->HasAnnotations());

    // Given as a float, Depth is stored as an annotation and leaves the texture's depth at 6. The
    // second attempt fails because names that differ only in case are the same name.
    EXPECT_TRUE(source->AddAnnotation("Depth", EType::Float, &half));
    EXPECT_FALSE(source->AddAnnotation("DEPTH", EType::Float, &half));
    EXPECT_FALSE(source->AddAnnotation("Flag", EType::Bool, sizes));
    EXPECT_TRUE(source->GetAnnotations().Add("Author", "me"));

    const AutoPtr<AParameter> copy = CloneOf(*source);
    // Removed from the source after cloning, so finding the author in the copy at the end proves
    // that the copy has its own annotations.
    EXPECT_TRUE(source->GetAnnotations().Remove("author"));
    EXPECT_STREQ(copy->Desc()->UIName()->Text(), L"Noise");
    EXPECT_EQ(copy->Desc()->MinValue(), 4.0f);
    EXPECT_EQ(copy->Desc()->MaxValue(), 1.0f);
    EXPECT_EQ(copy->TextureDesc()->Depth(), 6);
    EXPECT_EQ(copy->TextureDesc()->TextureFileName(), Intern(L"noise.dds"));
    EXPECT_EQ(copy->Desc()->Usage(), Intern(L"how much"));
    EXPECT_EQ(copy->Desc()->UIObjectName(), Intern(L"Slider"))
        << "the widget names the control, as the type does";
    EXPECT_EQ(copy->TextureDesc()->TextureType(), Intern(L"3D"));
    EXPECT_EQ(copy->TextureDesc()->FormatString(), Intern(L"A8R8G8B8"));
    EXPECT_EQ(copy->TextureDesc()->TextureFunctionName(), Intern(L"Fill"));
    EXPECT_EQ(copy->Desc()->StepValue(), 0.25f);
    EXPECT_EQ(copy->TextureDesc()->Width(), 7);
    EXPECT_EQ(copy->TextureDesc()->Height(), 5);
    EXPECT_EQ(copy->GetAnnotations().Find("depth")->AsFloat(), 0.5f);
    // Asking a float annotation for an integer yields -1 and no conversion, so -1 cannot be told
    // from a stored -1.
    EXPECT_EQ(copy->GetAnnotations().Find("depth")->AsInt(), -1);
    EXPECT_STREQ(copy->GetAnnotations().Find("AUTHOR")->AsString(), L"me");
}

// Merging takes the other's annotations whose names this one lacks; merging with itself changes nothing.
TEST(Annotations, AMergeKeepsTheAnnotationsThatWereThere) {
    Annotations mine, theirs;
    mine.Add("Author", "me");
    mine.Add("Size", 2);
    theirs.Add("AUTHOR", "you");
    theirs.Add("Level", 3.5f);
    mine.Add(&theirs);
    // Merging with itself would walk a list while adding to it; since each name is already
    // present, nothing may be added.
    mine.Add(&mine);
    mine.Add(nullptr);
    EXPECT_STREQ(mine.Find("author")->AsString(), L"me");
    EXPECT_EQ(mine.Find("size")->AsInt(), 2);
    EXPECT_EQ(mine.Find("level")->AsFloat(), 3.5f);
    EXPECT_STREQ(theirs.Find("author")->AsString(), L"you");
    EXPECT_EQ(theirs.Find("size"), nullptr);

    const float weight = 3.5f;
    const Annotation named("Weight", EParameterType::Float, &weight);
    // An annotation built on its own keeps the case of its name, whereas one added through
    // Annotations is stored in lower case, as the next test shows.
    EXPECT_EQ(named.Name(), Intern(L"Weight"));
    EXPECT_EQ(named.AsFloat(), 3.5f);

    // Only a text annotation takes a text, and no text empties it.
    Annotation& author = *mine.Find("author");
    author.AsString(L"us");
    EXPECT_STREQ(author.AsString(), L"us");
    // Null leaves the annotation without a text, so the getter answers null and not an empty text.
    author.AsString(nullptr);
    EXPECT_EQ(author.AsString(), nullptr);
    Annotation& level = *mine.Find("level");
    level.AsString(L"high");
    EXPECT_EQ(level.AsString(), nullptr);
    EXPECT_EQ(level.AsFloat(), 3.5f);
}

TEST(Annotations, NamesOfAnyLengthAndEncodingIgnoreASCIICase) {
    // The longest name that the scratch area takes, the shortest that it does not, and one beyond ASCII.
    const std::string names[] = {std::string(1021, 'x') + "Yz", std::string(1022, 'x') + "Yz",
                                 "Gr\xc3\xb6\xc3\x9f"
                                 "E"};
    Annotations annotations;
    // The first two names are 1023 and 1024 bytes long and differ by a single x, so a name cut off
    // at the limit would be confused with its neighbour.
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        ASSERT_TRUE(annotations.Add(name.c_str(), static_cast<int>(name.size())));
        std::string upper = name, lower = name;
        // Converts ASCII letters alone and leaves the bytes of other characters as they are, which
        // matches what the lookup is expected to ignore.
        std::ranges::transform(upper, upper.begin(), [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        });
        std::ranges::transform(lower, lower.begin(), Objects::LowerCase<char>);
        // Refused as a duplicate. Its value would be 0, so reading the length back through the
        // lower-case name shows that the first entry was not overwritten.
        EXPECT_FALSE(annotations.Add(upper.c_str(), 0));
        ASSERT_NE(annotations.Find(upper.c_str()), nullptr);
        EXPECT_EQ(annotations.Find(lower.c_str())->AsInt(), static_cast<int>(name.size()));
        EXPECT_EQ(annotations.Find(lower.c_str())->Name(), Intern(Objects::ToWide(lower)));
    }
    // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
    // the escape before it.
    EXPECT_EQ(annotations.Find("GR\xc3\x96\xc3\x9f"
                               "E"),
              nullptr)
        << "only ASCII letters have a case";
    EXPECT_TRUE(annotations.Remove(names[1].c_str()));
    EXPECT_EQ(annotations.Find(names[1].c_str()), nullptr);
    EXPECT_NE(annotations.Find(names[0].c_str()), nullptr);
}

TEST(ParameterSet, MembershipGoesByNameAndSemanticsIgnoreCase) {
    const AutoPtr<AParameter> first = NewParameter(EType::Float, 0, L"first");
    const AutoPtr<AParameter> second = NewParameter(EType::Float, 0, L"second");
    second->Semantic(Intern(L"Diffuse"));
    AParameterSet set;
    set.Add(first);
    EXPECT_TRUE(set.AddIfUnique(second));
    // The name decides alone: a parameter of another type under a known name is still refused.
    EXPECT_FALSE(set.AddIfUnique(NewParameter(EType::Int, 0, L"second")));

    EXPECT_EQ(set.IndexOfSemantic(Intern(L"DIFFUSE")), 1);
    // Unlike semantics, names are compared with their case, so Second is not found. An index past
    // the end gives null, not an error.
    EXPECT_EQ(set.IndexOfName(Intern(L"Second")), -1);
    EXPECT_EQ(set[2], nullptr);

    const AParameterSet copy(set);
    // Copying a set copies its parameters, so this write does not reach the original, which still
    // reads 0.
    copy[0]->AsFloat(3.0f);
    EXPECT_EQ(first->AsFloat(), 0.0f);
    const AutoPtr<AParameterSet> clone = static_cast<AParameterSet*>(set.Clone());
    ASSERT_EQ(clone->Count(), 2);
    EXPECT_NE((*clone)[1], second.Get());
    EXPECT_EQ((*clone)[1]->Semantic(), second->Semantic());

    AParameterSet more;
    more.Add(NewParameter(EType::Int, 0, L"first"));
    more.Add(NewParameter(EType::Int, 0, L"third"));
    // Adds third and skips first, and answers true although part of the other set was refused. The
    // parameter is shared with that set, not copied.
    EXPECT_TRUE(set.AddIfUnique(more));
    EXPECT_EQ(set.Count(), 3);
    EXPECT_EQ(set[2], more[1]);
    AParameter* some[4] = {};
    // The first argument limits how many entries are written, and the result says how many were: 2
    // of 3 here, leaving the rest null, and 3 when there is room for 4.
    EXPECT_EQ(set.ToArray(2, some), 2);
    EXPECT_THAT(some, ElementsAre(first.Get(), second.Get(), nullptr, nullptr));
    EXPECT_EQ(set.ToArray(4, some), 3);
    EXPECT_EQ(some[2], more[1]);
    set.RemoveAt(2);

    set.Remove(first);
    // The caller owns the iterator. It starts in front of the first entry, so Next has to be
    // called before Current means anything.
    const std::unique_ptr<IIterator> iterator(set.GetIterator());
    EXPECT_EQ(iterator->Current(), nullptr);
    EXPECT_EQ(iterator->Next(), second.Get());
    EXPECT_EQ(iterator->Next(), nullptr);
    // Only the test's own reference is left: the set released the parameter on removal, and the
    // copy and the clone hold parameters of their own.
    EXPECT_EQ(first->RefCount(), 1);
}

TEST(ParameterSet, ClearingASharedSetOnlyForgetsWhatIsShared) {
    const AutoPtr<AParameter> removed = NewParameter(EType::Float, 0, L"removed");
    const AutoPtr<AParameter> kept = NewParameter(EType::Float, 0, L"kept");
    ASharedParameterSet set;
    set.AddShared(removed);
    set.AddShared(kept);
    // Removing by index also gives back the set's reference, which leaves the test as the only
    // holder.
    set.RemoveAt(0);
    EXPECT_EQ(removed->RefCount(), 1);
    EXPECT_TRUE(set.IsShared(kept));

    // Here Clear drops the record of what is shared but not the entries: kept is still counted
    // afterwards, though no longer as shared.
    set.Clear();
    EXPECT_FALSE(set.IsShared(kept));
    EXPECT_EQ(set.Count(), 1);

    set.AddShared(removed);
    // Removal by pointer must undo both parts of AddShared, the entry and the mark, while kept
    // remains from before.
    set.Remove(removed);
    EXPECT_EQ(set.Count(), 1);
    EXPECT_FALSE(set.IsShared(removed));
    EXPECT_EQ(removed->RefCount(), 1);
}

TEST(ScriptDebugHook, AScriptFragmentAnnouncesItsProcedureOnce) {
    struct Script : AParameter {
        // The interface name given here is what sets this type apart from a plain AParameter, and
        // the hook calls below treat the two differently.
        VYR_INTERFACE(Script, AParameter, L"ScriptFragment")
    } script;
    // Records calls as numbers so that their order can be checked in one list: 1 or 0 for a start
    // with or without output, ten times the command plus the finished flag, and -1 for the end.
    // Command 4, finished, becomes 41.
    struct Hook : IScriptDebugHook {
        void StartFragment(Fragment*, void*, OutParameter* output) override {
            calls.push_back(output ? 1 : 0);
        }
        void StartProcedure(Fragment* fragment, void*) override { started.push_back(fragment); }
        void RunCommand(Fragment*, void*, int command, bool finished) override {
            calls.push_back(10 * command + finished);
        }
        void EndFragment(Fragment*, void*) override { calls.push_back(-1); }
        std::vector<Fragment*> started;
        std::vector<int> calls;
    } hook;
    AParameter other;

    IScriptDebugHook::DebugHook(&hook);
    // Not announced: a script fragment announces its procedure through the call made for script
    // fragments two lines on. Without this distinction the script would appear twice in the list.
    IScriptDebugHook::CallStartProcedureForProcFragment(&script, nullptr);
    IScriptDebugHook::CallStartProcedureForProcFragment(&other, nullptr);
    IScriptDebugHook::CallStartProcedureForScriptFragment(&script, nullptr);
    IScriptDebugHook::CallStartFragmentHook(&script, nullptr, nullptr);
    IScriptDebugHook::CallRunCommand(&script, nullptr, 4, true);
    IScriptDebugHook::CallEndFragment(&script, nullptr);
    // The hook is global while this one lives on the stack, so it must be taken out before the
    // test ends or later calls would reach a dead object.
    IScriptDebugHook::DebugHook(nullptr);
    IScriptDebugHook::CallStartProcedureForProcFragment(&other, nullptr);
    IScriptDebugHook::CallRunCommand(&script, nullptr, 5, false);
    EXPECT_THAT(hook.started, ElementsAre(&other, &script));
    EXPECT_THAT(hook.calls, ElementsAre(0, 41, -1)) << "the hook hears nothing once it is taken away";
}

} // namespace
} // namespace Vyr::Devices
