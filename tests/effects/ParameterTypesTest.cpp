// Takes a value of every parameter type through its whole life. The fixture's count of live objects and the
// leak checker see whatever a step forgets to release.

#include "effects/EffectFixture.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/IndexBufferBuilder.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/effects/parameters/StructWrapper.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/states/StateSetter.h"
#include "vyr/textures/Target.h"

#include <cstring>
#include <functional>

namespace Vyr::Devices {
namespace {

using EType = AParameter::EType;

// Most tests here hand CheckLife a type, a way to set it and a way to recognise it, and so differ
// in those three things and not in the steps. The helpers CheckValue, CheckValueAndArray and
// CheckObject build the two callbacks for plain values, three-element arrays and counted objects.
class ParameterTypesTest : public EffectTest {
protected:
    using Set = std::function<void(AParameter&)>;
    using Holds = std::function<bool(const AParameter&)>;

    /// `set` gives a parameter a value that `holds` recognises.
    void CheckLife(EType type, int arraySize, const Set& set, const Holds& holds) {
        SCOPED_TRACE(testing::Message() << "type " << ToBits(type) << ", array size " << arraySize);
        const auto fresh = [&] { return AutoPtr<AParameter>(new AParameter(Intern(L"p"), type, arraySize)); };
        AutoPtr<AParameter> source = fresh();
        // An unset parameter must not satisfy `holds`, so a test value has to differ from what a
        // fresh parameter reads as. This is why the Bool case passes true.
        EXPECT_FALSE(holds(*source));
        set(*source);
        EXPECT_TRUE(source->IsSet());

        const AutoPtr<AParameter> clone = static_cast<AParameter*>(source->Clone());
        const AutoPtr<AParameter> copy = fresh();
        copy->Copy(source);
        // The second copy lands on a parameter that already holds the value, so what the first
        // copy stored has to be released or reused without harm.
        copy->Copy(source);
        // This one starts as a parameter of another type with a string of its own, so assignment
        // must dispose of the string and take over the type along with the value.
        const AutoPtr<AParameter> assigned = new AParameter(Intern(L"text"), KString(L"dropped"), true);
        *assigned = *source;

        AParameterSet parameters;
        parameters.Add(fresh());
        const ParameterValues untouched(parameters);
        ParameterValues values(parameters);
        EXPECT_TRUE(values.CopyValue(0, source));
        // From here on the source is gone, so the clone, the copies and the stored value must
        // stand on a value or a reference of their own.
        source.Reset();

        const ParameterValues valuesCopy(values);
        // The value has now gone from the source into `values`, on to `valuesCopy`, and comes back
        // out into a parameter, which covers both directions of CopyValue.
        const AutoPtr<AParameter> readBack = fresh();
        EXPECT_TRUE(valuesCopy.CopyValue(readBack, 0));
        for (const AParameter* parameter : {clone.Get(), copy.Get(), assigned.Get(), readBack.Get()}) {
            EXPECT_TRUE(holds(*parameter));
        }

        // A type that no shader takes cannot be compared, and says so.
        const bool equal = values.ValueEquals(&valuesCopy);
        EXPECT_EQ(equal, Messages().empty());
        EXPECT_EQ(equal, IsComparable(type));
        // Nothing was written to `untouched`, so for a comparable type the value set must make the
        // two differ. For other types the short circuit skips a second comparison.
        EXPECT_FALSE(equal && values.ValueEquals(&untouched));
    }

    // The ranges are written against the raw numbers of EType, so renumbering the enum means
    // revising them. For example, 17 and 20 are comparable, 18 and 45 to 48 are not, and a type
    // appended after 49 counts as comparable.
    static bool IsComparable(EType type) {
        const int t = ToBits(type);
        return (t <= 17 && t != 4) || t == 20 || t == 23 || t == 31 || (t >= 41 && t <= 44) || t >= 49;
    }

    template <class T>
    void CheckValue(std::initializer_list<EType> types, const T& value) {
        for (const EType type : types) {
            CheckLife(
                type, 0, [&](AParameter& p) { p.SetPointer(&value, 0); },
                [&](const AParameter& p) { return p.Value<T>() == value; });
        }
    }

    template <class T>
    void CheckValueAndArray(std::initializer_list<EType> types, const T& value) {
        CheckValue(types, value);
        // Just the last element differs from the default, so a copy that stops after one or two
        // elements fails the check on index 2.
        const T values[] = {T(), T(), value};
        for (const EType type : types) {
            CheckLife(
                type, 3, [&](AParameter& p) { p.SetPointer(values, 3); },
                [&](const AParameter& p) { return p.Array<T>()[2] == value; });
        }
    }

    template <class T>
    void CheckObject(std::initializer_list<EType> types, T* object) {
        // The caller may pass a freshly made object that nobody owns. This reference keeps it
        // alive through the loop and lets go of it at the end, and the count below is taken with
        // it included.
        const AutoPtr<T> held = object;
        const int references = object->RefCount();
        for (const EType type : types) {
            // Objects are recognised by address, so the holders have to share the one object; a
            // duplicate with equal contents would fail.
            CheckLife(
                type, 0, [&](AParameter& p) { p.SetPointer(object, 0); },
                [&](const AParameter& p) { return p.Storage() == object; });
            // The holders made by CheckLife are gone when it returns. A higher count means a
            // reference was left behind, a lower one that it was released too often.
            EXPECT_EQ(object->RefCount(), references);
        }
    }
};

TEST_F(ParameterTypesTest, Numbers) {
    CheckValueAndArray({EType::Bool}, true);
    CheckValueAndArray({EType::Int}, -3);
    CheckValueAndArray({EType::Int2}, vec2<int>(1, 2));
    CheckValueAndArray({EType::Int3}, vec3<int>(1, 2, 3));
    CheckValueAndArray({EType::Int4}, vec4<int>(1, 2, 3, 4));
    // The value is 2147483649, which is beyond a signed int and which a float would round to
    // 2147483648, so a detour through either type can show.
    CheckValueAndArray({EType::Uint}, 0x80000001u);
    CheckValueAndArray({EType::Float}, 0.5f);
    CheckValueAndArray({EType::Float2}, vec2<float>(1, 2));
    CheckValueAndArray({EType::Float3}, vec3<float>(1, 2, 3));
    CheckValueAndArray({EType::Float4, EType::ColorAlpha}, vec4<float>(1, 2, 3, 4));
    CheckValueAndArray({EType::Float4x4, EType::Matrix}, Translation({1, 2, 3, 4}));
    CheckValueAndArray({EType::Double}, 0.1);
    CheckValueAndArray({EType::Double2}, vec2<double>(1, 2));
    CheckValueAndArray({EType::Double3}, vec3<double>(1, 2, 3));
    CheckValueAndArray({EType::Double4}, vec4<double>(1, 2, 3, 4));
    CheckValue({EType::Toggle}, true);
    CheckValue({EType::Enum}, 2);
    // The low 32 bits of this value are all zero, so a copy of just four low bytes would read back
    // as 0.
    CheckValue({EType::LongLong}, 1LL << 40);
    CheckValue({EType::Color}, vec3<float>(1, 2, 3));
    CheckValue({EType::Box2}, _Box2(1, 2, 3, 4));
    CheckValue({EType::Box3}, SBox3(1, 2, 3, 4, 5, 6));
}

TEST_F(ParameterTypesTest, CountedObjects) {
    float data = 0;
    IndexBufferBuilder indices;
    indices.AddIndex(0);
    CheckObject<AStructWrapper>({EType::Struct}, new StructWrapper(&data));
    CheckObject({EType::Texture1, EType::Texture2, EType::Texture3, EType::TextureCube}, new TextureInstance);
    CheckObject({EType::Sampler}, new ASamplerState);
    // Naming the base as T makes `object` a pointer to that base, both for SetPointer and for the
    // comparison with Storage().
    CheckObject<ARefCounted>({EType::CountedObject, EType::World, EType::Renderer}, new TextureInstance);
    CheckObject<IRenderCamera>({EType::Camera}, new ARenderCamera);
    CheckObject({EType::Lighting}, new GraphicScheme);
    // The temporary from InstanceWith lives until the whole statement ends, so the raw pointer is
    // still good when CheckObject takes its own reference.
    CheckObject({EType::EffectInstance}, InstanceWith("").Get());
    CheckObject({EType::Target}, AcquireTarget(mDevice, 4, 4, EFORMAT_R8G8B8A8_UNORM));
    CheckObject({EType::SimpleMesh}, new SimpleMesh);
    CheckObject<IBuffer>(
        {EType::Buffer, EType::RWByteAddressBuffer, EType::RWStructuredBuffer, EType::StructuredBuffer},
        indices.ToIndexBuffer(mDevice, true));
}

// An instance's buffer is taken only by a buffer parameter, and marked only when it changes.
TEST_F(ParameterTypesTest, AnInstancesBufferGoesOnlyToABufferParameter) {
    IndexBufferBuilder indices;
    indices.AddIndex(0);
    const AutoPtr<IBuffer> buffer = indices.ToIndexBuffer(mDevice, true);
    AParameterSet parameters;
    parameters.Add(new AParameter(Intern(L"b"), EType::StructuredBuffer));
    parameters.Add(new AParameter(Intern(L"f"), EType::Float));
    ParameterValues values(parameters);
    // Clearing the flags first ties the one checked below to the buffer being set.
    values.ClearDirty();
    values.AsBuffer(0, buffer);
    EXPECT_EQ(values.AsBuffer(0), buffer);
    EXPECT_TRUE(values.IsDirty(0));
    values.ClearDirty();
    // Setting the buffer already held must not count as a change, and index 1 is a Float that must
    // ignore it. IsDirty() without an index covers both.
    values.AsBuffer(0, buffer);
    values.AsBuffer(1, buffer);
    EXPECT_FALSE(values.IsDirty());
    EXPECT_EQ(values.AsBuffer(1), nullptr);
}

TEST_F(ParameterTypesTest, ArraysOfObjects) {
    float data[3] = {};
    const AutoPtr<AStructWrapper> wrapper = new StructWrapper(data, false, 3);
    const AutoPtr<TextureInstance> texture = new TextureInstance;
    const AutoPtr<IRenderCamera> camera = new ARenderCamera;
    // A struct array is one wrapper around three elements, so it is set whole, while textures and
    // cameras below are set by index.
    CheckLife(
        EType::Struct, 3, [&](AParameter& p) { p.AsStruct(wrapper); },
        [&](const AParameter& p) { return p.AsStruct() == wrapper; });
    // Just element 2 is filled, so the getter without an index must still return null.
    CheckLife(
        EType::Texture2, 3, [&](AParameter& p) { p.AsTextureInstanceArray(2, texture); },
        [&](const AParameter& p) { return p.AsTextureInstanceArray(2) == texture && !p.AsTexture(); });
    CheckLife(
        EType::Camera, 3, [&](AParameter& p) { p.AsCameraArray(2, camera); },
        [&](const AParameter& p) { return p.AsCameraArray(2) == camera && !p.AsCamera(); });
    EXPECT_EQ(wrapper->RefCount(), 1);
}

TEST_F(ParameterTypesTest, OwnedAndBorrowedValues) {
    for (const EType type : {EType::String, EType::FileName}) {
        // The text has 41 characters. The null check comes first because `holds` is also asked
        // about a parameter without a string.
        CheckLife(
            type, 0, [](AParameter& p) { p.AsString(L"a text that is too long to be kept inline"); },
            [](const AParameter& p) { return p.AsString() && p.AsString()->Length() == 41; });
    }
    ListOfPUStrings names;
    names.Add(Intern(L"name"));
    CheckLife(
        EType::StringArray, 0, [&](AParameter& p) { p.AsUStringArray(&names); },
        [](const AParameter& p) { return p.AsUStringArray()->Contains(Intern(L"name")); });
    const AutoPtr<EffectInstance> instance = InstanceWith("");
    CheckLife(
        EType::EffectInstanceArray, 0, [&](AParameter& p) { p.AddEffectInstance(instance); },
        [&](const AParameter& p) { return p.AsEffectInstanceArray()->Contains(instance); });
    // The object is a list on the stack, and it must come back at the same address. Parameters
    // merely borrow it: deleting it would be an error.
    CheckLife(
        EType::Object, 0, [&](AParameter& p) { p.AsObject(&names); },
        [&](const AParameter& p) { return p.AsObject() == &names; });

    // Every copy is the same setter, and it outlives the parameter that was given it.
    const auto setterLives = [](const AParameter& p) {
        // The source is already released while four parameters and the values still hold the
        // setter, so a count of 1 shows that they share it. A setter left over from the previous
        // CheckLife would raise the count too.
        return p.Storage() && StateSetter::NetObjectCount() == 1;
    };
    // The test keeps no reference to the new setter, so its life depends on the parameters and
    // values alone.
    CheckLife(
        EType::StateSetter, 0, [](AParameter& p) { p.AsStateSetter(new StateSetter); }, setterLives);
    CheckLife(
        EType::ExtendedStateSetter, 0,
        [](AParameter& p) { p.AsExtendedStateSetter(new ExtendedStateSetter); }, setterLives);
}

TEST_F(ParameterTypesTest, AnInstancesListStartsAsACopyOfTheParametersOwn) {
    const AutoPtr<EffectInstance> first = InstanceWith("");
    const AutoPtr<EffectInstance> second = InstanceWith("");
    AParameterSet parameters;
    parameters.Add(new AParameter(Intern(L"Layers"), EType::EffectInstanceArray));
    parameters[0]->AddEffectInstance(first);

    ParameterValues values(parameters);
    // The first change gives the instance its own list, [second, first]. Removing `first` leaves
    // [second], so index 1 is then out of range and refused.
    values.InsertEffectInstance(0, 0, second);
    EXPECT_TRUE(values.RemoveEffectInstance(0, first));
    EXPECT_FALSE(values.RemoveEffectInstanceAt(0, 1));
    EXPECT_EQ(values.AsEffectInstanceArray(0).Count(), 1);
    EXPECT_EQ(values.AsEffectInstanceArray(0)[0], second);
    // The parameter's own list still has `first` at the front, so the edits above did not reach
    // it.
    EXPECT_EQ(parameters[0]->AsEffectInstanceArray()->IndexOf(first), 0);

    AParameter& own = *parameters[0];
    own.IsDirty(false);
    own.InsertEffectInstance(0, second);
    EXPECT_TRUE(own.IsDirty());
    EXPECT_EQ(own.AsEffectInstanceArray()->IndexOf(second), 0);
    own.IsDirty(false);
    // The list is [second, first], so index 2 is one past the end. A refused removal must leave
    // the parameter clean.
    EXPECT_FALSE(own.RemoveEffectInstanceAt(2));
    EXPECT_FALSE(own.IsDirty());
    EXPECT_TRUE(own.RemoveEffectInstance(second));
    EXPECT_TRUE(own.IsDirty());
    EXPECT_FALSE(own.RemoveEffectInstance(second));
    ASSERT_EQ(own.AsEffectInstanceArray()->Count(), 1);

    EffectInstanceArray replacement;
    replacement.Add(second);
    // The same instance is added twice on purpose: duplicates must survive. A count of 2 without
    // `first` also shows that the list was replaced, as appending would give 3.
    replacement.Add(second);
    own.AsEffectInstanceArray(&replacement);
    EXPECT_EQ(own.AsEffectInstanceArray()->Count(), 2);
    EXPECT_EQ(own.AsEffectInstanceArray()->IndexOf(first), -1);
}

} // namespace
} // namespace Vyr::Devices
