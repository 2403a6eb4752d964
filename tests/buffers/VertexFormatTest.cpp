/*
 * Checks the vertex format, which keeps a list of fields with usage, type, offset and stream, and
 * the device's cache that hands out shared formats. FormatOf builds a format field by field and
 * Layout reduces one to usages and offsets, so a test can state an arrangement as a short list.
 * Offsets and strides count units of four bytes, while SizeInMemory counts bytes. Messages()
 * yields the texts logged during a test, in order, so a check of it also fails on a message too
 * many. The last two tests create a diagnostic device, because caching and device limits need one.
 */
#include "buffers/BufferFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/system/DeviceObjectWrapper.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/FormatCache.h"

#include <algorithm>
#include <functional>
#include <random>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;
using testing::Pair;
using Bits = EVertexFormat;
using enum EVertexFieldUsage;
using enum EVertexFieldType;
using VertexFormatTest = SystemTest;

// Leaves types, streams and names out, so two formats that differ in those alone give the same
// layout. Pairs come in field order, which lets one comparison check both the order and the
// offsets.
std::vector<std::pair<EVertexFieldUsage, int>> Layout(const AVertexFormat& format) {
    std::vector<std::pair<EVertexFieldUsage, int>> layout;
    for (const VertexField& field : format.Fields()) {
        layout.emplace_back(field.FieldUsage(), field.Offset());
    }
    return layout;
}

// Fields go in through AddField in the order of the list and stay unsorted, so the index of a
// field is its place in the list until a test sorts the format or resolves its names.
AutoPtr<VertexFormat> FormatOf(const std::vector<VertexField>& fields) {
    AutoPtr<VertexFormat> format = new VertexFormat;
    for (const VertexField& field : fields) {
        format->AddField(field);
    }
    return format;
}

// The order in which the bits are joined means nothing: the fields come out in the format's own
// order, with Tangent and ObjectID ahead of Color. The widths 3, 3, 1, 1 and 2 give the offsets 0,
// 3, 6, 7 and 8 and the stride 10.
TEST_F(VertexFormatTest, KeepsTheOrderOfItsBitsAndStillEqualsItsClone) {
    const Bits bits = Bits::Position | Bits::PackedColor | Bits::Tangent | Bits::ObjectID | TexCoordBit(2);
    VertexFormat format(bits);
    int host = 0;
    format.Client(&host);
    const AutoPtr<AVertexFormat> clone = format.Clone();
    // Equality is asked from both sides, since either object could compare by rules of its own.
    EXPECT_TRUE(format.ValueEquals(clone) && clone->ValueEquals(&format));
    EXPECT_EQ(clone->Client(), &host) << "the host's own pointer goes with the clone";
    EXPECT_TRUE(format.HasEnoughFields(clone) && clone->HasEnoughFields(&format));
    EXPECT_THAT(Layout(format), ElementsAre(Pair(Position, 0), Pair(Tangent, 3), Pair(ObjectID, 6),
                                            Pair(Color, 7), Pair(TexCoordUsage(2), 8)));
    EXPECT_EQ(format.Stride(), 10);

    // The result tells whether anything changed: the colour is packed already, so this call has
    // nothing to do.
    EXPECT_FALSE(format.OverrideColorFormat(Bits::PackedColor));
    EXPECT_TRUE(format.OverrideColorFormat(Bits::FloatColor));
    EXPECT_EQ(format.SizeOf(Color), 4);
    // The wider colour pushes back what follows it: Color starts at 7 and now takes 4 units
    // instead of 1, so the texture coordinates move from 8 to 11.
    EXPECT_EQ(format.Offset(TexCoordUsage(2)), 11);
    EXPECT_TRUE(format.OverrideColorFormat(Bits::PackedColor));
    EXPECT_EQ(format.SizeOf(Color), 1);
}

TEST_F(VertexFormatTest, ComputesItsBitsAndContainsOnlyItsFields) {
    // Half4 is not the type that the Normal bit stands for, which makes this format differ from
    // one built from bits. It takes two units, so the vertex has 3 + 2 + 2 = 7 units, or 28 bytes.
    const auto format = FormatOf({{Position, Float3}, {Normal, Half4}, {TexCoord, Float2}});
    // Without the argument, a field whose type is not its bit's default is left out of the bits;
    // with true it is counted by its usage alone.
    EXPECT_EQ(format->FormatBits(), Bits::Position | Bits::TexCoord0);
    EXPECT_EQ(format->FormatBits(true), Bits::Position | Bits::Normal | Bits::TexCoord0);
    EXPECT_FALSE(format->UsesDefaultFieldTypes());
    const auto odd = FormatOf({{Normal, Half4}});
    EXPECT_EQ(odd->FormatBits(true), Bits::Normal) << "a format of no standard field has its other bits";
    // AddField returns the index of the new field. The bits were computed just before, so the next
    // check would also catch a stale value.
    EXPECT_EQ(odd->AddField({Tangent, Half4}), 1);
    EXPECT_EQ(odd->FormatBits(true), Bits::Normal | Bits::Tangent);
    EXPECT_FALSE(format->Contains(PointSize) || format->Contains(Named));
    // A standard name finds the field of its usage, here the texture coordinates, though no field
    // was given that name. The line below finds a field by a name of the client's own.
    EXPECT_EQ(format->IndexOf(VYR_NAME(L"UVSet")), 2);
    EXPECT_EQ(FormatOf({{VYR_NAME(L"tint"), Float4}, {Position, Float3}})->IndexOf(VYR_NAME(L"tint")), 0);
    EXPECT_EQ(format->GetUsageName(TexCoordUsage(12)), VYR_NAME(L"TEXCOORD12"));
    // Texture coordinate sets have numbered names, but a second colour set has none and gets the
    // placeholder name.
    EXPECT_EQ(format->GetUsageName(UsageOfSet(Color, 1)), VYR_NAME(L"unknown"));
    EXPECT_FALSE(format->HasNamedFields());
    EXPECT_TRUE(FormatOf({{Position, Float3}, {VYR_NAME(L"tint"), Float4}})->HasNamedFields());

    // The format takes the bytes of a vertex in memory, and nothing on the device or in the page file.
    EXPECT_EQ(format->SizeInMemory(EMemoryScope::System), 28u);
    EXPECT_EQ(format->SizeInMemory(EMemoryScope::Device) + format->SizeInMemory(EMemoryScope::PageFile), 0u);

    // Bits that were given are computed anew once a field is added.
    VertexFormat given(Bits::Position);
    given.AddField({Normal, Float3});
    EXPECT_EQ(given.FormatBits(), Bits::Position | Bits::Normal);

    // A colour of four floats is found by its usage, though its bit is not the packed colour's.
    EXPECT_TRUE(VertexFormat(Bits::FloatColor).Contains(Color));

    // Fields all in stream 1 make one stream, which stream 0 names.
    const auto late = FormatOf({{Position, Float3, 0, 1}, {Normal, Float3, 3, 1}});
    // Streams are counted by those in use, not by the highest index. Stride therefore takes a
    // position among the used streams: 0 is stream 1 with its 3 + 3 units, and 1 is past the end
    // and gives -1.
    EXPECT_EQ(late->StreamCount(), 1);
    EXPECT_EQ(late->Stride(0), 6);
    EXPECT_EQ(late->Stride(1), -1);
}

// The expected order goes by stream first, then by usage, and then by name for the named fields,
// which follow the standard usages. The list must hold exactly kMaxFields entries, here 8 + 16 + 3
// + 3 + 2 = 32, because the loop below indexes it up to that constant.
TEST_F(VertexFormatTest, SortsAnyPermutationIntoOneOrder) {
    std::vector<VertexField> sorted;
    for (const auto usage :
         {Position, Normal, Color, PointSize, BlendIndices, BlendWeights, Tangent, Binormal}) {
        sorted.emplace_back(usage, Float1);
    }
    for (int set = 0; set < 16; ++set) {
        sorted.emplace_back(TexCoordUsage(set), Float2);
    }
    for (const auto usage : {DrawOrderZ, ObjectID, EdgeNormalIndex}) {
        sorted.emplace_back(usage, Float1);
    }
    // Two fields share their first name and differ in the second, so the sort has to compare both
    // names to put them in order.
    sorted.emplace_back(VYR_NAME(L"a"), Float1, VYR_NAME(L"x"));
    sorted.emplace_back(VYR_NAME(L"a"), Float1, VYR_NAME(L"y"));
    sorted.emplace_back(VYR_NAME(L"b"), Float1);
    // Position and Normal come last here despite their low usages, because stream 1 follows all of
    // stream 0.
    sorted.emplace_back(Position, Float3, 0, 1);
    sorted.emplace_back(Normal, Float3, 3, 1);

    // A fixed seed repeats the same shuffles on each run, so a failure can be reproduced.
    std::mt19937 random(3);
    for (int round = 0; round < 20; ++round) {
        auto shuffled = sorted;
        std::ranges::shuffle(shuffled, random);
        const auto format = FormatOf(shuffled);
        // The format is full, so the field is refused with -1 and the comparison below still sees
        // the 32 fields alone.
        EXPECT_EQ(format->AddField({Color, Float1}), -1);
        format->SortFields(EVtxFieldSupport::Full);
        for (int i = 0; i < AVertexFormat::kMaxFields; ++i) {
            ASSERT_TRUE(format->Field(i).ValueEquals(&sorted[i])) << i;
        }
    }

    // A field added to a sorted format is sorted in at the next sort.
    const auto grown = FormatOf({{Normal, Float3}, {Position, Float3}});
    // Once this sort has run, the format must not go on counting as sorted: the two fields added
    // next arrive in the wrong order and have to change places.
    grown->SortFields(EVtxFieldSupport::Full);
    grown->AddField({TexCoord, Float2});
    grown->AddField({Color, Float4});
    grown->SortFields(EVtxFieldSupport::Full);
    EXPECT_EQ(grown->Field(2).FieldUsage(), Color);
    EXPECT_EQ(grown->Field(3).FieldUsage(), TexCoord);

    // So are the fields that a sorted format is given by assignment.
    *grown = *FormatOf({{Normal, Float3}, {Position, Float3}});
    grown->SortFields(EVtxFieldSupport::Full);
    EXPECT_EQ(grown->Field(0).FieldUsage(), Position);
}

// With five fields the first pass exchanges the ends, which takes the first of two ties past the second.
TEST_F(VertexFormatTest, TheSortIsNotStable) {
    // The offsets 0 to 4 serve as tags that tell the two equal colours apart. After the exchange
    // of the ends the order is 4, 1, 2, 3, 0, and colour 0 then moves forward only as far as
    // behind colour 1.
    const auto format = FormatOf({{Color, Float4, 0},
                                  {Color, Float4, 1},
                                  {ObjectID, Float1, 2},
                                  {DrawOrderZ, Float1, 3},
                                  {Position, Float3, 4}});
    format->SortFields(EVtxFieldSupport::Full);
    EXPECT_THAT(Layout(*format), ElementsAre(Pair(Position, 4), Pair(Color, 1), Pair(Color, 0),
                                             Pair(DrawOrderZ, 3), Pair(ObjectID, 2)));
    // Two colours with the same usage index fail even in sorted order. This call and the next two
    // each log one message, in the order listed below, while the fourth passes and logs nothing.
    EXPECT_FALSE(format->CheckFieldOrder(EVtxFieldSupport::Full));
    EXPECT_FALSE(FormatOf({{Normal, Float3}, {Position, Float3}})->CheckFieldOrder(EVtxFieldSupport::Full));
    EXPECT_FALSE(
        FormatOf({{Position, Float3, 0, 1}, {Normal, Float3}})->CheckFieldOrder(EVtxFieldSupport::Full));
    EXPECT_TRUE(FormatOf({{Position, Float3, 0}, {Normal, Float3, 3}, {TexCoord, Float2, 6}})
                    ->CheckFieldOrder(EVtxFieldSupport::Full));
    EXPECT_THAT(Messages(),
                ElementsAre("field usage index conflict", "bad field usage sort", "bad stream index sort"));

    // Ties that have the same names as well stay where they are when nothing else moves them.
    const auto named =
        FormatOf({{Color, Float4, 0, 0, VYR_NAME(L"tint")}, {Color, Float4, 4, 0, VYR_NAME(L"tint")}});
    named->SortFields(EVtxFieldSupport::Full);
    EXPECT_THAT(Layout(*named), ElementsAre(Pair(Color, 0), Pair(Color, 4)));
}

TEST_F(VertexFormatTest, ResolvesNamedAndUnsupportedFields) {
    const auto format = FormatOf({{VYR_NAME(L"weight"), Float1},
                                  {VYR_NAME(L"UVSET"), Float2},
                                  {Tangent, Float3},
                                  {VYR_NAME(L"Position"), Float3}});
    // The bits are asked for before the fields change, so the check after resolving would fail on
    // a remembered value.
    format->FormatBits();
    // Position is recognised by its name. The other three become texture coordinates, as their
    // widths show: the tangent, which Basic support lacks, takes set 0 with 3 units, UVSET set 1
    // with 2 and weight set 2. Only set 1 has the default type Float2, so it alone adds a bit.
    EXPECT_TRUE(format->ResolveNamedFields(false, EVtxFieldSupport::Basic));
    EXPECT_THAT(Layout(*format), ElementsAre(Pair(Position, 0), Pair(TexCoordUsage(0), 3),
                                             Pair(TexCoordUsage(1), 6), Pair(TexCoordUsage(2), 8)));
    EXPECT_EQ(format->FormatBits(), Bits::Position | TexCoordBit(1));

    // Set 15 is the last one, so the named field that follows it has no set left and the message
    // is logged. With true as the first argument the two fields end up in two streams.
    const auto crowded = FormatOf({{TexCoordUsage(15), Float2}, {VYR_NAME(L"extra"), Float2}});
    crowded->ResolveNamedFields(true, EVtxFieldSupport::Full);
    EXPECT_EQ(crowded->StreamCount(), 2);
    EXPECT_THAT(Messages(), ElementsAre("Too many texture interpolants used."));
}

// A field is found by its exact usage and usage index, or by the name a client gave it.
TEST_F(VertexFormatTest, FindsAFieldByUsageAndIndexOrByItsName) {
    UString* const tint = VYR_NAME(L"tint");
    // The usage and the usage index are separate values: this field keeps the usage of set 1 but
    // has index 3. Its neighbour, left alone, has index 1.
    VertexField renumbered(TexCoordUsage(1), Float2);
    renumbered.UsageIndex(3);
    const auto format =
        FormatOf({{Position, Float3}, {TexCoordUsage(1), Float2}, renumbered, {Color, Float4, -1, 0, tint}});
    EXPECT_EQ(format->IndexOf(TexCoordUsage(1), 1), 1);
    EXPECT_EQ(format->IndexOf(TexCoordUsage(1), 3), 2);
    // Neither half of the key is enough alone: here the usage exists without index 0, and in the
    // next line index 1 exists under another usage.
    EXPECT_EQ(format->IndexOf(TexCoordUsage(1), 0), -1);
    EXPECT_EQ(format->IndexOf(TexCoord, 1), -1);
    EXPECT_EQ(format->IndexOfName(tint), 3);
    EXPECT_TRUE(format->ContainsName(tint));
    EXPECT_EQ(format->IndexOfName(VYR_NAME(L"shade")), -1);

    // A field's clone is equal to it, and belongs to no format.
    const std::unique_ptr<VertexField> clone(format->Field(2).Clone());
    EXPECT_TRUE(clone->ValueEquals(&format->Field(2)));
    const std::uint64_t revision = format->Revision();
    clone->Offset(9);
    EXPECT_EQ(format->Revision(), revision);
}

TEST_F(VertexFormatTest, OffsetsCountForEqualityButNotForServing) {
    const auto a = FormatOf({{Position, Float3, 0}, {Normal, Float3, 3}});
    const auto b = FormatOf({{Position, Float3, 3}, {Normal, Float3, 0}});
    // The order of the fields does not count for equality, provided that each usage keeps its
    // offset.
    EXPECT_TRUE(a->ValueEquals(FormatOf({{Normal, Float3, 3}, {Position, Float3, 0}})));
    EXPECT_FALSE(a->ValueEquals(b));
    // A format serves another if it has the fields asked for, wherever they lie, and may have
    // more. The type must still match: a normal of three floats does not serve one of four.
    EXPECT_TRUE(a->HasEnoughFields(b) && a->HasEnoughFields(FormatOf({{Normal, Float3}})));
    EXPECT_FALSE(a->HasEnoughFields(FormatOf({{Normal, Float4}})));
}

TEST_F(VertexFormatTest, ReleasesItsDeviceObjectWhenItChanges) {
    // Counts the releases and frees nothing, so a wrapper can live on the stack and be inspected
    // afterwards.
    struct Wrapper : DeviceObjectWrapper {
        Wrapper() : DeviceObjectWrapper(this) {}
        void Release() override { ++releases; }
        int releases = 0;
    };
    const std::pair<const char*, std::function<void(VertexFormat&)>> changes[] = {
        {"added field",
         [](VertexFormat& f) {
             f.AddField({Position, Float3});
         }},
        {"cleared", [](VertexFormat& f) { f.ClearFields(); }},
        {"assigned", [](VertexFormat& f) { f = VertexFormat(Bits::Normal); }},
        {"device lost", [](VertexFormat& f) { EXPECT_TRUE(f.OnDeviceLost()); }},
        {"device disposed", [](VertexFormat& f) { EXPECT_TRUE(f.OnDeviceDispose()); }},
        {"disposed", [](VertexFormat& f) { f.DisposeResource(); }}};
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // The wrapper has to be declared before the format, so that it is destroyed after it and
        // is still there for any call from the format's destructor.
        Wrapper wrapper;
        VertexFormat format(Bits::Position);
        format.DeviceObject(&wrapper);
        // A copy starts without the device object. Were it shared, the temporary would release it
        // when it dies, and the count below would be 2.
        EXPECT_EQ(VertexFormat(format).DeviceObject(), nullptr);
        EXPECT_EQ(format.DeviceObject(), &wrapper);
        change(format);
        EXPECT_EQ(format.DeviceObject(), nullptr);
        EXPECT_EQ(wrapper.releases, 1);
    }
    Wrapper wrapper;
    // The temporary format dies at the end of this statement, so the release has happened by the
    // next line.
    VertexFormat(Bits::Position).DeviceObject(&wrapper);
    EXPECT_EQ(wrapper.releases, 1) << "the destructor";
}

// What remembers a format by its revision sees every change of its fields, whichever way it came.
TEST_F(VertexFormatTest, EachWayOfChangingAFieldGivesTheFormatANewRevision) {
    UString* const name = VYR_NAME(L"uvset");
    const VertexField named(name, Float2);
    // Each entry sets a value that differs from the one the format starts with, since setting an
    // equal value gives no new revision. Field 1 is Position at offset 3, for example, and the
    // offset entry moves it to 7.
    const std::pair<const char*, std::function<void(VertexFormat&)>> changes[] = {
        {"type", [](VertexFormat& f) { f.Field(1).FieldType(Float4); }},
        {"usage", [](VertexFormat& f) { f[1].FieldUsage(Color); }},
        {"offset", [](VertexFormat& f) { f.Fields()[1].Offset(7); }},
        {"stream", [](VertexFormat& f) { f.Field(1).StreamIndex(1); }},
        {"usage index", [](VertexFormat& f) { f.Field(1).UsageIndex(2); }},
        {"instances", [](VertexFormat& f) { f.Field(1).InstanceCount(1); }},
        {"field name", [name](VertexFormat& f) { f.Field(1).FieldName(name); }},
        {"usage name", [name](VertexFormat& f) { f.Field(1).UsageName(name); }},
        {"assigned field", [&](VertexFormat& f) { f.Field(0) = named; }},
        {"swapped fields", [](VertexFormat& f) { std::swap(f.Field(0), f.Field(1)); }},
        {"added field",
         [](VertexFormat& f) {
             f.AddField({Color, PackedColor});
         }},
        {"cleared", [](VertexFormat& f) { f.ClearFields(); }},
        {"bits", [](VertexFormat& f) { f.SetFormatBits(Bits::Position); }},
        {"multiple streams", [](VertexFormat& f) { f.ToMultiStream(); }},
        {"sorted", [](VertexFormat& f) { f.SortFields(EVtxFieldSupport::Full); }},
        {"assigned format", [](VertexFormat& f) { f = VertexFormat(Bits::Position | Bits::TexCoord0); }},
        {"named fields resolved", [&](VertexFormat& f) {
             f.Field(0) = named;
             // Taken after the assignment, which gives a new revision itself; the check outside
             // would pass even if resolving the names changed nothing.
             const std::uint64_t before = f.Revision();
             f.ResolveNamedFields(false, EVtxFieldSupport::Full);
             EXPECT_NE(f.Revision(), before);
         }}};
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const auto format = FormatOf({{Normal, Float3}, {Position, Float3}}); // not sorted
        const std::uint64_t before = format->Revision();
        change(*format);
        EXPECT_NE(format->Revision(), before);
    }

    // A copy, a field copied out and what only reads leave the format as it was; the copy has its own.
    VertexFormat format(Bits::Position | Bits::Normal);
    const std::uint64_t revision = format.Revision();
    const VertexFormat copy(format);
    VertexField outside = format.Field(0);
    outside.Offset(5);
    const AutoPtr<AVertexFormat> clone = format.Clone();
    clone->Field(0).Offset(5);
    // Writing back the value a field already has is not a change and must leave the revision
    // alone.
    format.Field(1).Offset(format.Field(1).Offset());
    EXPECT_TRUE(format.ValueEquals(&copy) && format.HasEnoughFields(&copy) && format.FormatBits() != Bits{});
    EXPECT_EQ(format.Revision(), revision);
    // Revisions are not shared between formats, even equal ones, so a remembered revision cannot
    // be mistaken for that of a copy.
    EXPECT_NE(copy.Revision(), revision);
    EXPECT_NE(clone->Revision(), copy.Revision());
}

TEST_F(VertexFormatTest, TheCacheSharesOneInstancePerValue) {
    AVirtualDevice* device = CreateDiagDevice();
    const Bits bits = Bits::Position | Bits::Normal;
    // Position and Normal now lie in separate streams, though the bits stay the same. This format
    // enters the cache first, so a lookup that went by bits alone would wrongly return it below.
    VertexFormat split(bits);
    split.ToMultiStream();
    AVertexFormat* cachedSplit = AcquireFormat(device, &split);
    // The cache keeps an instance of its own, so the caller's format may change or go out of
    // scope.
    EXPECT_NE(cachedSplit, &split);

    // The split format has the same bits, but is not what they stand for.
    AVertexFormat* interleaved = AcquireFormat(device, bits);
    EXPECT_EQ(interleaved->Offset(Normal), 3);
    EXPECT_EQ(AcquireFormat(device, bits), interleaved);
    EXPECT_EQ(AcquireFormat(device, FormatOf({{Normal, Float3, 3}, {Position, Float3, 0}}).Get()),
              interleaved);

    // Activated, a format is the device's.
    ADrawContext context(device);
    interleaved->Activate(&context);
    EXPECT_EQ(device->BoundVertexFormat(), interleaved);
    device->SetVertexFormat(nullptr);

    // Asking for one stream gives a format of that stream's fields. Stream 1 holds just the normal
    // and so shares the instance of the Normal bit; there is no stream 2, which gives null. Joined
    // again, the two parts lead back to the cached split format.
    AVertexFormat* const streams[] = {AcquireFormat(device, &split, 0), AcquireFormat(device, &split, 1)};
    EXPECT_EQ(streams[1], AcquireFormat(device, Bits::Normal));
    EXPECT_EQ(AcquireFormat(device, &split, 2), nullptr);
    EXPECT_EQ(AcquireFormat(device, streams, 2), cachedSplit);

    VertexFormat named(Bits::FloatColor);
    named.Name(VYR_NAME(L"Colors"));
    VertexFormat assigned;
    assigned = named;
    EXPECT_EQ(assigned.Name(), VYR_NAME(L"Colors"));
    EXPECT_EQ(assigned.Stride(), 4);
    EXPECT_TRUE(assigned.ValueEquals(&named));
    AVertexFormat* cachedNamed = AcquireFormat(device, &named);
    // The name outranks the value: the format now has other fields but still finds the entry
    // cached under its name.
    named.SetFormatBits(Bits::Position);
    EXPECT_EQ(AcquireFormat(device, &named), cachedNamed);
    EXPECT_EQ(AcquireFormat(device, VYR_NAME(L"Colors")), cachedNamed);

    // Past its age a format leaves the cache, unless someone besides the cache still holds it.
    FormatCache& cache = device->Caches().VertexFormats();
    // Ten frames are well past the limit of 2. The bare pointers from earlier calls do not keep a
    // format in the cache, so the named one leaves, while the reference in held keeps the
    // interleaved one.
    cache.AgeLimit(2);
    const AutoPtr<AVertexFormat> held = interleaved;
    for (int frame = 0; frame < 10; ++frame) {
        ASSERT_TRUE(device->BeginFrame() && device->EndFrame());
    }
    EXPECT_EQ(cache.IndexOf(VYR_NAME(L"Colors")), -1);
    EXPECT_EQ(AcquireFormat(device, bits), held.Get());
}

TEST_F(VertexFormatTest, TheDeviceLimitsTheTextureCoordinateSets) {
    constexpr int limit = 8;
    DiagnosticSetup setup;
    setup.caps.features.MaxTexcoords = limit;
    AVirtualDevice* device = CreateDiagDevice(setup);
    // Sets are counted from 0, so with a limit of 8 set 7 is the last one allowed and logs
    // nothing. Set 8 logs the message but still yields a format.
    AcquireFormat(device, TexCoordBit(limit - 1));
    EXPECT_NE(AcquireFormat(device, TexCoordBit(limit)), nullptr);
    EXPECT_THAT(Messages(), ElementsAre("texture coordinate index is too large"));

    VertexFormat format;
    // The device must be set before the bits, because its limit is applied as they are set: set 8
    // is dropped and Position stays.
    format.VirtualDevice(device);
    format.SetFormatBits(Bits::Position | TexCoordBit(limit));
    EXPECT_EQ(format.FormatBits(), Bits::Position);
}

} // namespace
} // namespace Vyr::Test
