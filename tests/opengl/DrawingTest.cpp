/*
 * Draws small pictures through the OpenGL device and compares them pixel by pixel with pictures
 * filled by hand. Most tests build buffers, bind them with a vertex format, draw within an effect
 * and look at where the quarter of the picture ended up and in which colour. Many draw twice in
 * one pass and change something in between, because the device skips work that it believes is
 * already done, and a stale state shows in the picture. The last tests share devices, buffers and
 * contexts between threads and between devices.
 */
#include "opengl/OpenGLTest.h"
#include "vyr/buffers/DeviceBuffer.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/buffers/VertexBufferSet.h"
#include "vyr/geometry/MultiDrawIndirectInventory.h"
#include "vyr/geometry/MultiDrawInventory.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Scope.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/DeviceQuery.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"

#include <epoxy/egl.h>

#include <functional>
#include <optional>
#include <thread>
#include <tuple>

namespace Vyr::Test {
namespace {

using namespace Devices;
using enum EPrimitiveType;

/// Moves each vertex by TEXCOORD1 and draws it in its colour.
constexpr std::string_view kColored = R"(
    attribute vertexInS { vec3 position : POSITION; vec4 color : COLOR0; vec2 shift : TEXCOORD1; }
    attribute varyings { flat vec4 tint; }
    attribute fragOutS { vec4 ColorOut; }
    GLSLShader VS { void main() { gl_Position = vec4(position.xy + shift, 0, 1); tint = color; } }
    GLSLShader PS { void main() { ColorOut = tint; } }
    technique Main { pass P0 {
        VertexShader (in vertexInS, out varyings) = VS;
        PixelShader (in varyings, out fragOutS) = PS;
    } })";

/// The top left quarter of the picture as a strip.
const std::vector<float> kQuarter = {-1, 0, 0, -1, 1, 0, 0, 0, 0, 0, 1, 0};

// Sets up what the drawing tests share. Buffers are made without a format and counted in words of
// 32 bits, so stream offsets in these tests are words too, not vertices or bytes.
class OpenGLDrawing : public OpenGLTest {
protected:
    BufferCache& Buffers() { return mDevice->Caches().Buffers(); }
    AVertexFormat* Positions() { return AcquireFormat(mDevice, EVertexFormat::Position); }

    // Takes words of any type of 32 bits, floats as well as packed colours. The buffer gets no
    // format of its own, so how its words are read depends on the format bound for the draw.
    template <class Word>
    AutoPtr<AVertexBuffer> Words(const std::vector<Word>& words,
                                 EResourceUsage usage = EResourceUsage::Default) {
        const int count = std::ssize(words);
        return Buffers().Acquire(nullptr, count, count, words.data(), usage, EAccessFlags::ReadWrite,
                                 EBufferState::Device);
    }

    AutoPtr<AIndexBuffer> ShortIndices(const std::vector<std::uint16_t>& indices) {
        return Buffers().Acquire(std::ssize(indices), EElementFormat::Index16, true, indices.data(),
                                 EResourceUsage::Default, EAccessFlags::ReadWrite, EBufferState::Device);
    }

    // Without offsets a draw asks each buffer for its own start. Callers often pass buffers made
    // on the spot, whose last AutoPtr is gone after the call, so the bindings have to keep them
    // alive until the draw.
    void Bind(AVertexFormat* format, const std::vector<AVertexBuffer*>& streams,
              AIndexBuffer* indices = nullptr, const unsigned* offsets = nullptr) {
        mDevice->SetVertexFormat(format);
        mDevice->SetVertexBuffers(std::ssize(streams), streams.data(), offsets);
        mDevice->SetIndexBuffer(indices);
    }

    // Culling is off because the quarter turns clockwise, which counts as a back face while
    // counterclockwise faces are in front. Bindings are made inside draw, while the effect is
    // active.
    Image RenderWith(EffectInstance* instance, const Drawing& draw) {
        return Render([&] {
            UseState("FillNoCull");
            UseState("ZOff");
            WithEffect(instance, draw);
        });
    }

    /// Positions in stream 0, then a packed colour and a shift for each instance.
    static AutoPtr<AVertexFormat> InstancedFormat() {
        const AutoPtr<AVertexFormat> format = new VertexFormat(EVertexFormat::Position);
        // An instance's record is three words long: the shift takes words 0 and 1, and the packed
        // colour follows at word 2.
        format->AddField({TexCoordUsage(1), EVertexFieldType::Float2, 0, /*instanceCount=*/1});
        format->AddField({EVertexFieldUsage::Color, EVertexFieldType::PackedColor, 2, /*instanceCount=*/1});
        return format;
    }

    /// Red at the top left, green at the top right and blue at the bottom right.
    AutoPtr<AVertexBuffer> ThreeInstances() {
        // Keeps a float's bits as they are, so that shifts and packed colours can lie in one array
        // of words.
        const auto word = [](float value) { return std::bit_cast<std::uint32_t>(value); };
        return Words<std::uint32_t>(
            {0, 0, 0xFFFF0000, word(1), 0, 0xFF00FF00, word(1), word(-1), 0xFF0000FF});
    }

    // The picture is 32 pixels wide and high, so clip coordinates from -1 to 0 across and from 0
    // to 1 upwards cover its first 16 columns and rows.
    Image Quarter(const Color& color = kWhite) const { return Blank().Fill(0, 0, 16, 16, color); }
};

// Materials drop tessellation below this level, and the noise textures are written in exactly these formats.
TEST_F(OpenGLDrawing, TheCapabilitiesMeetWhatEffectsRelyOn) {
    const ADeviceCaps& caps = *mDevice->Caps();
    EXPECT_GE(caps.SupportsFeatureLevel(), EFeatureLevel::Level5_0);
    for (const EShaderType stage : {EShaderType::Vertex, EShaderType::Hull, EShaderType::Pixel}) {
        EXPECT_GE(caps.MaxTextures(stage), 16);
    }
    for (const EFormat format : {EFORMAT_R8_UNORM, EFORMAT_R32_FLOAT, EFORMAT_R8G8B8A8_UNORM}) {
        // Getting the same format back means that the device does not put another in its place.
        EXPECT_EQ(caps.GetCompatibleFormat(format, ERasterUsage::Texture), format);
    }
    EXPECT_FALSE(caps.SupportsFormat(EFORMAT_A8, ERasterUsage::RenderTarget));
}

TEST_F(OpenGLDrawing, EachTopologyTakesAFirstElementAndAPrimitiveCount) {
    // Pixel centres along row 8: the first vertex is to be skipped.
    std::vector<float> row;
    for (const int x : {0, 2, 6, 10, 14, 18, 22}) {
        // Aims at the middle of a pixel: column 2 becomes 2.5 / 16 - 1 = -0.84375. Vertices on
        // pixel edges would leave it to rounding which pixels are lit.
        row.insert(row.end(), {(x + 0.5f) / 16 - 1, 1 - 8.5f / 16, 0});
    }
    const auto spans = [&](std::vector<std::pair<int, int>> columns) {
        Image image = Blank();
        for (const auto& [left, right] : columns) {
            image.Fill(left, 8, right, 9, kWhite);
        }
        return image;
    };
    // All cases start at the second vertex, in column 2. A line with adjacency reads a further
    // vertex at either end that it does not draw: from columns 2, 6, 10 and 14 only the line from
    // 6 to 10 appears.
    const std::tuple<EPrimitiveType, int, Image> cases[] = {{PointList, 2, spans({{2, 3}, {6, 7}})},
                                                            {LineList, 2, spans({{2, 6}, {10, 14}})},
                                                            {LineStrip, 2, spans({{2, 10}})},
                                                            {LineListAdjacency, 1, spans({{6, 10}})},
                                                            {LineStripAdjacency, 2, spans({{6, 14}})}};
    const auto vertices = Words(row);
    for (const auto& test : cases) {
        const Image picture = RenderWith(mFlat, [&] {
            Bind(Positions(), {vertices});
            EXPECT_TRUE(mDevice->Draw(std::get<0>(test), 1, std::get<1>(test)));
        });
        // Which end pixel a line leaves out is the driver's choice.
        const int ends = std::get<0>(test) == PointList ? 0 : 4;
        EXPECT_THAT(picture, SamePixels(std::get<2>(test), kOneStep, ends)) << ToBits(std::get<0>(test));
        // A line that leaves out its other end changes two pixels, which the comparison above lets
        // pass for two lines. The number of lit pixels must still be exact, so a line too long or
        // too short fails here.
        EXPECT_EQ(picture.Count(kWhite), std::get<2>(test).Count(kWhite));
    }
}

TEST_F(OpenGLDrawing, IndicesCountFromTheStreamsStart) {
    // Five floats are no whole number of vertices, so the offset works only if it counts words.
    // The value 9 lies far outside the picture, which makes a draw that reads the padding visible.
    std::vector<float> padded(5, 9.0f);
    padded.insert(padded.end(), kQuarter.begin(), kQuarter.end());
    const auto vertices = Words(padded);
    // The first two indices are there to be skipped. The six after them form the quarter's two
    // triangles.
    const auto indices = ShortIndices({3, 3, 0, 1, 2, 2, 1, 3});
    const unsigned offset = 5;
    const Image withOffset = RenderWith(mFlat, [&] {
        Bind(Positions(), {vertices}, indices, &offset);
        EXPECT_TRUE(mDevice->Draw(TriangleList, 2, 2));
        // Two triangles from index 3 would need indices 3 to 8, but the buffer ends at 7, so the
        // draw is refused.
        EXPECT_FALSE(mDevice->Draw(TriangleList, 3, 2));
    });
    const Image withOwnStart = RenderWith(mFlat, [&] {
        Bind(Positions(), {vertices}, indices);
        // The start is set after the binding, so it must be read when the draw happens.
        vertices->StartOffset(0, offset);
        indices->StartOffset(4); // a write position, which a draw does not look at
        mDevice->Draw(TriangleList, 2, 2);
    });
    // A bound offset of 0 is an offset all the same, and the stream's own start is not asked.
    std::vector<float> trailing = kQuarter;
    // The five floats at the end keep a draw from the wrong start inside the buffer. It would then
    // give a wrong picture instead of being refused for its length.
    trailing.resize(kQuarter.size() + 5, 9.0f);
    const auto unpadded = Words(trailing);
    const unsigned zero = 0;
    const Image withZeroOffset = RenderWith(mFlat, [&] {
        Bind(Positions(), {unpadded}, indices, &zero);
        unpadded->StartOffset(0, offset);
        mDevice->Draw(TriangleList, 2, 2);
    });
    EXPECT_THAT(withOffset, SamePixels(Quarter()));
    EXPECT_THAT(withOwnStart, SamePixels(Quarter()));
    EXPECT_THAT(withZeroOffset, SamePixels(Quarter()));
}

// Indices of 32 bits are read, and a range of them measured, at their own width: by the first draw, and by
// the steady one after it, which looks up no more than it must.
TEST_F(OpenGLDrawing, WideIndicesAreReadAndMeasuredAtTheirWidth) {
    const std::uint32_t wide[] = {0, 1, 2, 2, 1, 3};
    const AutoPtr<AIndexBuffer> indices =
        Buffers().Acquire(std::ssize(wide), EElementFormat::Index32, false, wide, EResourceUsage::Default,
                          EAccessFlags::ReadWrite, EBufferState::Device);
    const Image picture = RenderWith(mFlat, [&] {
        Bind(Positions(), {Words(kQuarter)}, indices);
        ASSERT_TRUE(mDevice->Draw(TriangleList, 0, 1));
        // The second triangle starts at index 3, which is byte 12 at this width. At a width of 16
        // bits it would be read from byte 6, and the quarter would lack a half.
        ASSERT_TRUE(mDevice->Draw(TriangleList, 3, 1));
        EXPECT_FALSE(mDevice->Draw(TriangleList, 3, 2));
    });
    EXPECT_THAT(picture, SamePixels(Quarter()));
}

TEST_F(OpenGLDrawing, InputsFindTheirFieldsInAnyStream) {
    const AutoPtr<AVertexFormat> format = new VertexFormat;
    format->AddField({EVertexFieldUsage::Color, EVertexFieldType::PackedColor});
    format->AddField({EVertexFieldUsage::Normal, EVertexFieldType::Float3});
    format->AddField({EVertexFieldUsage::Position, EVertexFieldType::Float3});
    // Gives each field a stream of its own in the order added: colour in 0, normal in 1 and
    // position in 2. The shader names its inputs in another order, so they must be matched by
    // usage.
    format->ToMultiStream();
    // A flat input comes from a triangle's first vertex.
    const auto colors = Words<std::uint32_t>({0x80FF4000, 0x80FF4000, 0, 0});
    const Image picture = RenderWith(MakeInstance(kColored), [&] {
        // The stream of the normal may be null because the shader does not read it. The shift has
        // no field at all and reads the default attribute, which is zero in x and y.
        Bind(format, {colors, nullptr, Words(kQuarter)});
        mDevice->Draw(TriangleStrip, 0, 2);
    });
    EXPECT_THAT(picture, SamePixels(Quarter({1, 0.25f, 0, 0.5f})));
}

// A host's format that sets its own count, as its own operations may.
struct SelfCountingFormat : VertexFormat {
    // Changes the count without going through any method of the base class, so nothing can tell
    // the device about it.
    void KeepFields(int count) { mFieldCount = count; }
};

// The device remembers how it last matched the inputs, and must see a format that changed in place, whether
// through a field's setter, a field assigned whole, or a count set by a subclass, and a new format made where
// the last one ended.
TEST_F(OpenGLDrawing, AFormatChangedInPlaceIsMatchedAgain) {
    // The slot keeps one reference of its own, so that the device's last release leaves the format to it.
    std::optional<SelfCountingFormat> slot;
    // Starts each case afresh with the colour in the given stream. The device lets go of the old
    // format first, since emplace destroys it and builds the new one in the same place.
    const auto colorIn = [&](int stream) {
        mDevice->SetVertexFormat(nullptr);
        slot.emplace().AddRef();
        slot->AddField({EVertexFieldUsage::Position, EVertexFieldType::Float3});
        slot->AddField({EVertexFieldUsage::Color, EVertexFieldType::PackedColor});
        slot->ToMultiStream();
        slot->Field(1).StreamIndex(stream);
    };
    // Without a colour field the input reads the default attribute, opaque black.
    const std::tuple<const char*, std::function<void()>, Color> changes[] = {
        {"setter", [&] { slot->Field(1).StreamIndex(2); }, kGreen},
        {"assigned",
         [&] {
             VertexField moved = slot->Field(1);
             moved.StreamIndex(2);
             slot->Fields()[1] = moved;
         },
         kGreen},
        {"counted by a subclass", [&] { slot->KeepFields(1); }, kBlack},
        {"made anew at the same address",
         [&] {
             colorIn(2);
             // The binding was dropped when the format was made anew. The device now gets a
             // pointer equal to the one it had before, which must not pass for the same format.
             mDevice->SetVertexFormat(&*slot);
         },
         kGreen}};
    const auto red = Words<std::uint32_t>({0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
    const auto green = Words<std::uint32_t>({0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00});
    const auto positions = Words(kQuarter);
    for (const auto& [how, change, expected] : changes) {
        SCOPED_TRACE(how);
        colorIn(1);
        const Image picture = RenderWith(MakeInstance(kColored), [&, &change = change] {
            Bind(&*slot, {positions, red, green});
            // This draw makes the device match the inputs, with the colour from the red stream.
            // The second draws over the same pixels, so the picture shows only what it read.
            mDevice->Draw(TriangleStrip, 0, 2);
            change();
            mDevice->Draw(TriangleStrip, 0, 2);
        });
        EXPECT_THAT(picture, SamePixels(Quarter(expected)));
    }
    // The slot is about to go out of scope, and the device must not keep a pointer into it.
    mDevice->SetVertexFormat(nullptr);
}

TEST_F(OpenGLDrawing, AnInputReadsItsNewEncodingFromTheSameStream) {
    // The two formats differ only in the type of the colour. Its stream, its offset and its usage
    // stay the same, so a comparison that leaves out the type would find nothing new.
    const auto withColor = [](EVertexFieldType type) {
        const AutoPtr<AVertexFormat> format = new VertexFormat;
        format->AddField({EVertexFieldUsage::Position, EVertexFieldType::Float3});
        format->AddField({EVertexFieldUsage::Color, type});
        format->ToMultiStream();
        return format;
    };
    const auto packed = withColor(EVertexFieldType::PackedColor);
    const auto floats = withColor(EVertexFieldType::Float4);
    const auto red = Words<std::uint32_t>({0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
    // Four floats for each vertex, every one of them opaque green. Read as packed colours, the
    // words would give something else.
    const auto green = Words<float>({0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1});
    const auto positions = Words(kQuarter);
    const Image picture = RenderWith(MakeInstance(kColored), [&] {
        Bind(packed, {positions, red});
        mDevice->Draw(TriangleStrip, 0, 2);
        Bind(floats, {positions, green});
        mDevice->Draw(TriangleStrip, 0, 2);
    });
    EXPECT_THAT(picture, SamePixels(Quarter(kGreen)));
}

TEST_F(OpenGLDrawing, InstanceFieldsAdvanceWithTheInstance) {
    const Image picture = RenderWith(MakeInstance(kColored), [&] {
        Bind(InstancedFormat(), {Words(kQuarter), ThreeInstances()});
        // Two instances starting at number 1 leave out the red one, which would have shown at the
        // top left.
        mDevice->DrawInstanced(TriangleStrip, 2, 0, 2, /*firstInstance=*/1);
    });
    EXPECT_THAT(picture, SamePixels(Blank().Fill(16, 0, 32, 16, kGreen).Fill(16, 16, 32, 32, kBlue)));
}

TEST_F(OpenGLDrawing, AMultiDrawRunsAWindowOfRecordsAndNumbersThem) {
    ASSERT_TRUE(mDevice->Caps()->SupportsMultiDraw());
    const auto numbered = MakeInstance(R"(
        #extension GL_ARB_shader_draw_parameters : true
        attribute vertexInS { vec3 position : POSITION; vec2 shift : TEXCOORD1; }
        attribute varyings { int number; }
        attribute fragOutS { vec4 ColorOut; }
        GLSLShader VS { void main() { gl_Position = vec4(position.xy + shift, 0, 1); number = gl_DrawIDARB; } }
        GLSLShader PS { void main() { ColorOut = vec4(number == 0, number == 1, 0, 1); } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out varyings) = VS;
            PixelShader (in varyings, out fragOutS) = PS;
        } })");
    // One vertex of padding, outside the picture, so that a first vertex or base vertex that is
    // ignored spoils the quarter.
    std::vector<float> padded(3, 9.0f);
    padded.insert(padded.end(), kQuarter.begin(), kQuarter.end());
    for (const bool indexed : {false, true}) {
        // Both ways the quarter starts at vertex 1: indices 2 to 5, from the second on, with a base vertex of
        // -1.
        const AutoPtr<AMultiDrawInventory> inventory = mDevice->NewMultiDrawInventory(indexed);
        // The order 0, 2, 1 tells the number of a record from its instance. The window starts at
        // the second record, so instance 2 at the bottom right is drawn as number 0 in red, and
        // instance 1 at the top right as number 1 in green.
        for (const unsigned instance : {0, 2, 1}) {
            inventory->AddDraw(4, 1, 1, indexed ? -1 : 1, instance);
        }
        const Image picture = RenderWith(numbered, [&] {
            Bind(InstancedFormat(), {Words(padded), ThreeInstances()}, ShortIndices({0, 2, 3, 4, 5}));
            mDevice->DrawMulti(TriangleStrip, inventory, 1, 2);
        });
        EXPECT_THAT(picture, SamePixels(Blank().Fill(16, 16, 32, 32, kRed).Fill(16, 0, 32, 16, kGreen)))
            << indexed;
    }
}

TEST_F(OpenGLDrawing, AnIndirectDrawReadsItsPatchedArgumentBuffer) {
    const AutoPtr<AMultiDrawIndirectInventory> inventory = mDevice->NewMultiDrawIndirectInventory(true);
    for (const unsigned instance : {0, 1, 2}) {
        inventory->AddIndexedDraw(4, 1, 0, 0, instance);
    }
    const auto* const words = static_cast<const std::uint32_t*>(inventory->Data());
    // Three records of five words each are copied to the device buffer before any draw is hidden.
    // Hiding one later therefore has to change the buffer too, not only the inventory's own data.
    inventory->IndexedDrawArgBuffer(Words(std::vector(words, words + 15)));
    _ArrayList<int> hidden;
    hidden.Add(1);
    inventory->HideDraws(hidden);

    const Image picture = RenderWith(MakeInstance(kColored), [&] {
        Bind(InstancedFormat(), {Words(kQuarter), ThreeInstances()}, ShortIndices({0, 1, 2, 3}));
        // The window holds the records 1 and 2. The first of them is hidden, which leaves the blue
        // instance alone.
        mDevice->DrawMultiIndirect(TriangleStrip, inventory, 1, 2);
    });
    EXPECT_THAT(picture, SamePixels(Blank().Fill(16, 16, 32, 32, kBlue)));
}

TEST_F(OpenGLDrawing, ADynamicBufferKeepsEarlierDrawsIntact) {
    // Room for two quarters of twelve floats, so that the second write can go beside the first
    // without touching it.
    const auto vertices = Words(std::vector<float>(24), EResourceUsage::Dynamic);
    const auto drawQuarter = [&](EAccessFlags access, unsigned offset, float right, float down) {
        {
            // The inner block ends the mapping before the buffer is bound and drawn from.
            const MappedStream mapped(vertices, 0, access, offset, 12);
            for (int i = 0; i < 12; ++i) {
                // Every third float from the first is an x, which moves right, the one after it is
                // a y, which moves down, and the z stays.
                mapped.Data()[i] = kQuarter[i] + (i % 3 == 0 ? right : i % 3 == 1 ? -down : 0);
            }
        }
        Bind(Positions(), {vertices}, nullptr, &offset);
        mDevice->Draw(TriangleStrip, 0, 2);
    };
    const Image picture = RenderWith(mFlat, [&] {
        drawQuarter(EAccessFlags::WriteDiscard, 0, 0, 0);
        drawQuarter(EAccessFlags::WriteNoOverwrite, 12, 1, 0);
        // Writes over the floats of the first draw, which may still be waiting to run. If the
        // discard did not give the buffer fresh memory, the top left quarter could be lost.
        drawQuarter(EAccessFlags::WriteDiscard, 0, 1, 1);
    });
    EXPECT_THAT(picture, SamePixels(Image(32, 32, kWhite).Fill(0, 16, 16, 32, kClear)));
}

TEST_F(OpenGLDrawing, AWriteMapKeepsWhatItDoesNotWrite) {
    const auto vertices = Words<float>({1, 2, 3, 4, 5});
    // The mapping covers the elements 1 to 3, so index 1 in it is element 2 of the buffer. The
    // temporary ends with the statement, and with it the mapping, before the updates follow.
    MappedStream(vertices, 0, EAccessFlags::Write, 1, 3).Data()[1] = 30;
    const float last = 50;
    EXPECT_TRUE(vertices->Update(0, 4, 1, &last));
    // An update of no elements succeeds and writes nothing, even with a pointer to valid data.
    EXPECT_TRUE(vertices->Update(0, 0, 0, &last));
    const MappedStream mapped(vertices);
    EXPECT_THAT(std::vector(mapped.Data(), mapped.Data() + 5), testing::ElementsAre(1, 2, 30, 4, 50));
}

TEST_F(OpenGLDrawing, BuffersCountAsDeviceMemory) {
    const std::int64_t before = ObjModel::mMemoryMonitor->DeviceMemory();
    {
        const auto vertices = Words<float>({1, 2, 3, 4, 5});
        const auto indices = ShortIndices({0, 1, 2});
        // Five floats of 4 bytes and three indices of 2 bytes make 26 bytes. Both buffers are
        // released at the end of the block, which must bring the count back to where it was.
        EXPECT_EQ(ObjModel::mMemoryMonitor->DeviceMemory() - before, 5 * 4 + 3 * 2);
    }
    EXPECT_EQ(ObjModel::mMemoryMonitor->DeviceMemory(), before);
}

TEST_F(OpenGLDrawing, ClientBuffersAreReadAtEachDraw) {
    std::vector<float> positions = kQuarter;
    const std::uint16_t strip[] = {0, 1, 2, 3};
    const AutoPtr<VertexBuffer> vertices = Buffers().AcquireClientVertexBuffer();
    const AutoPtr<AIndexBuffer> indices = Buffers().AcquireClientIndexBuffer();
    // The buffer refers to the caller's memory, so the arrays have to outlive the draws.
    vertices->SetClientData(Positions(), 4, positions.data());
    indices->SetClientData(EElementFormat::Index16, 4, strip);
    const Image picture = RenderWith(mFlat, [&] {
        Bind(Positions(), {vertices}, indices);
        mDevice->Draw(TriangleStrip, 0, 2);
        // Negating every coordinate moves the quarter from the top left to the bottom right.
        // Nothing is bound or set again, so the second draw has to fetch the values once more.
        std::ranges::transform(positions, positions.begin(), std::negate());
        mDevice->Draw(TriangleStrip, 0, 2);
    });
    EXPECT_THAT(picture, SamePixels(Quarter().Fill(16, 16, 32, 32, kWhite)));
}

// The set that is bound stays the same while its member changes: each draw reads the member of its time.
TEST_F(OpenGLDrawing, ASetDrawsFromTheMemberItHoldsAtEachDraw) {
    const AutoPtr<AVertexBuffer> here = Words(kQuarter);
    // The same quarter at the bottom right, in the picture's last 16 columns and rows.
    const AutoPtr<AVertexBuffer> there = Words(std::vector<float>{0, -1, 0, 0, 0, 0, 1, -1, 0, 1, 0, 0});
    AVertexBuffer* const first = here;
    const AutoPtr<VertexBufferSet> set = new VertexBufferSet(mDevice, Positions(), 1, &first);
    const Image picture = RenderWith(mFlat, [&] {
        Bind(Positions(), {set});
        ASSERT_TRUE(mDevice->Draw(TriangleStrip, 0, 2));
        // Only the set learns of the new member, because the stream bound on the device is still
        // the set itself. A draw that remembered the old member would fill the top left again.
        set->SetBuffer(0, there);
        ASSERT_TRUE(mDevice->Draw(TriangleStrip, 0, 2));
    });
    EXPECT_THAT(picture, SamePixels(Quarter().Fill(16, 16, 32, 32, kWhite)));
}

TEST_F(OpenGLDrawing, AVertexStageReadsAStreamAsAResource) {
    const auto pulling = MakeInstance(R"(
        attribute vertexInS { int index : TEXCOORD0; }
        attribute fragOutS { vec4 ColorOut; }
        uniform vertex samplerBuffer Unused, Positions;
        GLSLShader VS { void main() { gl_Position = vec4(texelFetch(Positions, index).xyz, 1); } }
        GLSLShader PS { void main() { ColorOut = vec4(1); } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out none) = VS;
            PixelShader (in none, out fragOutS) = PS;
        } })");
    const auto positions = Words(kQuarter);
    // The buffer was made without a format. As a resource it needs one, so that each fetch yields
    // the three floats of one vertex.
    positions->VertexFormat(Positions());
    const AutoPtr<AVertexFormat> format = new VertexFormat;
    format->AddField({TexCoordUsage(0), EVertexFieldType::Int1, 0});
    const Image picture = RenderWith(pulling, [&] {
        mDevice->SetShaderResource(EShaderType::Vertex, 1, positions->AsTexture(0));
        // The only input is the index to fetch. These are six vertices drawn without an index
        // buffer, two triangles with the corners looked up in the shader.
        Bind(format, {Words<int>({0, 1, 2, 2, 1, 3})});
        mDevice->Draw(TriangleList, 0, 2);
    });
    EXPECT_THAT(picture, SamePixels(Quarter()));
}

TEST_F(OpenGLDrawing, AQueryCountsTheSamplesThatPass) {
    const AutoPtr<ADeviceQuery> query = mDevice->CreateQuery(EQueryType::Occlusion);
    std::uint32_t samples = 0;
    // A query that has not run yet has no result, even when the caller asks for it this way.
    EXPECT_FALSE(query->Result(&samples, sizeof samples, true));
    Render([&] {
        // The nearer quad covers a quarter of the picture and is drawn before the query begins, so
        // its own samples do not count.
        DrawFlat(MakeQuad(-1, 0, 0, 1, 0.25f), kRed);
        EXPECT_TRUE(query->Begin());
        Cover(kGreen);
        EXPECT_TRUE(query->End());
    });
    EXPECT_TRUE(query->Result(&samples, sizeof samples, true));
    // The covering draw fails the depth test behind the quad, which leaves 1024 - 256 = 768
    // samples.
    EXPECT_EQ(samples, 32u * 32 - 16 * 16);
}

// The draws after the first of a frame keep what it attached while the targets and their images stay: each
// must still reach the targets bound at its time, a resolve between two draws, and an image made anew.
TEST_F(OpenGLDrawing, EachDrawOfAFrameReachesTheTargetsOfItsTime) {
    const AutoPtr<ATarget> other = MakeTarget(EFORMAT_R8G8B8A8_UNORM);
    const AutoPtr<ATarget> sampled = MakeTarget(EFORMAT_R8G8B8A8_UNORM, 4);
    const auto bind = [&](ATarget* color, ATarget* depth) {
        ASSERT_TRUE(mDevice->SetTargets(1, &color, depth));
    };
    Image resolvedBetween;
    RenderInto({mColorTarget}, mDepthTarget, [&] {
        UseState("ZOff");
        Cover(kRed);
        bind(other, nullptr);
        Cover(kGreen);
        bind(sampled, nullptr);
        Cover(kBlue);
        // Reading back a target of four samples resolves it in the middle of the frame. The yellow
        // draw after it has to reach the samples again, not the resolved copy.
        resolvedBetween = ReadBack(sampled);
        Cover(kYellow);
        bind(mColorTarget, mDepthTarget);
        Cover(kRed);
        // The target object stays the same while its image is replaced. Without attaching the new
        // image, the white draw would go to one that is gone.
        ASSERT_TRUE(mColorTarget->OnDeviceDispose() && mColorTarget->OnDeviceRestored());
        Cover(kWhite);
    });
    const auto all = [&](const Color& color) { return Blank().Fill(0, 0, mWidth, mHeight, color); };
    EXPECT_THAT(resolvedBetween, SamePixels(all(kBlue)));
    EXPECT_THAT(ReadBack(sampled), SamePixels(all(kYellow)));
    EXPECT_THAT(ReadBack(other), SamePixels(all(kGreen)));
    EXPECT_THAT(ReadBack(mColorTarget), SamePixels(all(kWhite)));
}

// A draw that finds nothing rebound since the last applies little again, so it must still see what changed
// in between without a binding: another pass, a clear, another primitive, the system's front face, and a
// target's image made anew.
TEST_F(OpenGLDrawing, TheNextDrawSeesWhatChangedWithoutABinding) {
    // Its first input is the colour, which the flat pass does not read.
    const AutoPtr<EffectInstance> colorFirst = MakeInstance(R"(
        attribute vertexInS { vec4 color : COLOR0; vec3 position : POSITION; }
        attribute varyings { flat vec4 tint; }
        attribute fragOutS { vec4 ColorOut; }
        GLSLShader VS { void main() { gl_Position = vec4(position, 1); tint = color; } }
        GLSLShader PS { void main() { ColorOut = tint; } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out varyings) = VS;
            PixelShader (in varyings, out fragOutS) = PS;
        } })");
    const AutoPtr<AVertexFormat> colored = new VertexFormat;
    colored->AddField({EVertexFieldUsage::Position, EVertexFieldType::Float3});
    colored->AddField({EVertexFieldUsage::Color, EVertexFieldType::PackedColor});
    colored->ToMultiStream();
    const AutoPtr<AVertexBuffer> red = Words<std::uint32_t>({0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
    const AutoPtr<AVertexBuffer> quarter = Words(kQuarter);
    const AutoPtr<AVertexBuffer> whole = Words(std::vector<float>{-1, -1, 0, -1, 1, 0, 1, -1, 0, 1, 1, 0});
    // The first twelve floats are the quarter and the next twelve a strip over the whole picture.
    // A start of 12 thus selects the second shape.
    std::vector<float> quarterThenWhole = kQuarter;
    quarterThenWhole.insert(quarterThenWhole.end(), {-1, -1, 0, -1, 1, 0, 1, -1, 0, 1, 1, 0});
    const AutoPtr<AVertexBuffer> both = Words(quarterThenWhole);
    const AutoPtr<AVertexBuffer> madeAnew = Words(kQuarter);
    AVertexBuffer* const member = both;
    const AutoPtr<VertexBufferSet> wholeOfBoth = new VertexBufferSet(mDevice, Positions(), 1, &member);
    wholeOfBoth->IsSingleBufferMultiStream(true);
    // The start belongs to the set alone. The member that it shares with the direct binding stays
    // at 0.
    wholeOfBoth->StartOffset(0, 12);
    const std::uint16_t firstTwice[] = {0, 1, 2, 0, 1, 2};
    const AutoPtr<AIndexBuffer> written =
        Buffers().Acquire(6, EElementFormat::Index16, true, firstTwice, EResourceUsage::Dynamic,
                          EAccessFlags::ReadWrite, EBufferState::Device);
    // The front face is a setting shared by the whole program, so it is put back when the test
    // ends, also after a failed assertion.
    const ScopedValue front(ObjModel::mFrontIsCCW, true);
    // Kept outside the cases, because the context is made in one of them and destroyed only after
    // the last.
    std::pair<EGLDisplay, EGLContext> host{EGL_NO_DISPLAY, EGL_NO_CONTEXT};
    const auto strip = [&] { ASSERT_TRUE(mDevice->Draw(TriangleStrip, 0, 2)); };
    // The first draw, whatever happens in between, and the second, in one pass.
    const auto twice = [&](const char* state, AVertexBuffer* stream, EPrimitiveType first,
                           const std::function<void()>& between) {
        // The returned function runs long after this call, so it takes copies of the parameters,
        // which would be gone by then.
        return [=, this] {
            UseState(state);
            UseState("ZOff");
            WithEffect(mFlat, [&] {
                Bind(Positions(), {stream});
                // A strip draws both triangles of its shape, a list only the first. After a list,
                // the other half of the quarter appears only if the second draw really is a strip.
                ASSERT_TRUE(mDevice->Draw(first, 0, 1 + (first == TriangleStrip)));
                between();
                strip();
            });
        };
    };
    const std::tuple<const char*, std::function<void()>, Image> cases[] = {
        {"another pass",
         [&] {
             UseState("FillNoCull");
             UseState("ZOff");
             WithEffect(mFlat, [&] {
                 Bind(colored, {quarter, red});
                 strip();
             });
             // No stream and no format is bound for this pass. Its inputs come in the opposite
             // order to the fields, so what was matched for the flat pass would hand it positions
             // as colours.
             WithEffect(colorFirst, strip);
         },
         Quarter(kRed)},
        // The clear lifts the blend that keeps the colour, which the second draw must bring back.
        {"a clear",
         [&] {
             UseState("FillNoCull");
             UseState("ZOff");
             UseState("ColorOff");
             WithEffect(mFlat, [&] {
                 Bind(Positions(), {whole});
                 strip();
                 mDevice->ClearTargets(EClearFlags::Color, kRed);
                 strip();
             });
         },
         Blank().Fill(0, 0, mWidth, mHeight, kRed)},
        {"another primitive", twice("FillNoCull", quarter, TriangleList, [] {}), Quarter()},
        // The quarter turns clockwise, and is culled as a back face until clockwise faces are in front.
        {"the front face",
         twice("FillCullBack", quarter, TriangleStrip, [] { ObjModel::mFrontIsCCW = false; }), Quarter()},
        // The set keeps a start of its own, while its member, drawn from just before, has another.
        {"a set in place of its member",
         [&] {
             UseState("FillNoCull");
             UseState("ZOff");
             WithEffect(mFlat, [&] {
                 Bind(Positions(), {both});
                 strip();
                 Bind(Positions(), {wholeOfBoth});
                 strip();
             });
         },
         Blank().Fill(0, 0, mWidth, mHeight, kWhite)},
        {"the stream's own start",
         twice("FillNoCull", both, TriangleStrip, [&] { both->StartOffset(0, 12); }),
         Blank().Fill(0, 0, mWidth, mHeight, kWhite)},
        // Its object goes, and a new one takes what covers the whole target.
        {"the stream's buffer made anew",
         twice("FillNoCull", madeAnew, TriangleStrip,
               [&] {
                   // The binding still names the same buffer object, whose device resource is
                   // replaced. The pointer skips the first twelve floats, so the new contents are
                   // the strip over the whole picture.
                   madeAnew->DeviceBuffer()->ReleaseGPUResource();
                   madeAnew->DeviceBuffer()->Initialize(quarterThenWhole.data() + kQuarter.size());
               }),
         Blank().Fill(0, 0, mWidth, mHeight, kWhite)},
        {"indices written since",
         [&] {
             UseState("FillNoCull");
             UseState("ZOff");
             WithEffect(mFlat, [&] {
                 Bind(Positions(), {quarter}, written);
                 ASSERT_TRUE(mDevice->Draw(TriangleList, 0, 2));
                 const std::uint16_t second[] = {1, 2, 3};
                 // Both triangles were the same one so far. Overwriting the indices 3 to 5 turns
                 // the second into the missing half of the quarter.
                 ASSERT_TRUE(written->Update(3, 3, second));
                 ASSERT_TRUE(mDevice->Draw(TriangleList, 0, 2));
             });
         },
         Quarter()},
        // A host may make a context of its own current between two draws.
        {"another context made current",
         twice("FillNoCull", quarter, TriangleList,
               [&] {
                   const EGLDisplay display = eglGetCurrentDisplay();
                   // This context shares nothing with the device's own. If the next draw ran in
                   // it, none of the device's objects would be found there.
                   host = {display, eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr)};
                   ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, host.second));
               }),
         Quarter()},
        {"a target made anew",
         twice("FillNoCull", whole, TriangleStrip,
               [&] { ASSERT_TRUE(mColorTarget->OnDeviceDispose() && mColorTarget->OnDeviceRestored()); }),
         Blank().Fill(0, 0, mWidth, mHeight, kWhite)},
    };
    for (const auto& [what, draw, expected] : cases) {
        SCOPED_TRACE(what);
        // One case switches the front face and does not switch it back, so each case starts from
        // the same side.
        ObjModel::mFrontIsCCW = true;
        EXPECT_THAT(Render(draw), SamePixels(expected));
    }
    if (host.second != EGL_NO_CONTEXT) {
        eglDestroyContext(host.first, host.second);
    }
}

// A resolve between two draws to a multisampled target must not keep the resolved copy past the second.
TEST_F(OpenGLDrawing, TheNextDrawAfterAResolveIsResolvedAgain) {
    const AutoPtr<ATarget> sampled = MakeTarget(EFORMAT_R8G8B8A8_UNORM, 4);
    Image between;
    RenderInto({sampled}, nullptr, [&] {
        UseState("FillNoCull");
        UseState("ZOff");
        WithEffect(mFlat, [&] {
            Bind(Positions(), {Words(kQuarter)});
            // This draw comes out white, and reading back resolves it. The two draws that follow
            // each other cover the same pixels, so only the colour tells them apart.
            ASSERT_TRUE(mDevice->Draw(TriangleStrip, 0, 2));
            between = ReadBack(sampled);
            // Only a parameter changes between the draws. With no target, stream or pass bound
            // anew, the draw itself has to mark the resolved copy as out of date.
            Set(mFlat, "Tint", vec4<float>(0, 1, 0, 1));
            mFlat->Apply(*mContext);
            ASSERT_TRUE(mDevice->Draw(TriangleStrip, 0, 2));
        });
    });
    EXPECT_THAT(between, SamePixels(Quarter()));
    EXPECT_THAT(ReadBack(sampled), SamePixels(Quarter(kGreen)));
}

TEST_F(OpenGLDrawing, ADrawWithoutAPassOrATargetIsRefused) {
    Render([&] {
        Bind(Positions(), {Words(kQuarter)});
        // The buffers are bound, but no effect is active yet, so there is no pass to draw with.
        EXPECT_FALSE(mDevice->Draw(TriangleStrip, 0, 2));
        WithEffect(mFlat, [&] {
            // Patches need a tessellation stage, and the flat effect, which draws plain triangles
            // elsewhere, has none.
            EXPECT_FALSE(mDevice->Draw(PatchList(4), 0, 1));
            mDevice->SetTargets(0, nullptr, nullptr);
            EXPECT_FALSE(mDevice->Draw(TriangleStrip, 0, 2));
        });
    });
}

// The elements that a draw reads must be countable from its first without overflowing an int.
TEST_F(OpenGLDrawing, ADrawBeyondTheLastCountableElementIsRefused) {
    constexpr int kMost = std::numeric_limits<int>::max();
    // The largest int is 2147483647. A list needs three elements for each triangle, here
    // 2147483649. A strip from two below the largest needs three more elements, which is one too
    // many. A strip with adjacency reads 2 * n + 4, which comes to 2147483650.
    const std::tuple<EPrimitiveType, int, int> beyond[] = {{TriangleList, 0, kMost / 3 + 1},
                                                           {TriangleStrip, kMost - 2, 1},
                                                           {LineStrip, kMost, 1},
                                                           {TriangleStripAdjacency, 0, kMost / 2}};
    Render([&] {
        WithEffect(mFlat, [&] {
            Bind(Positions(), {Words(kQuarter)});
            for (const auto& [type, first, count] : beyond) {
                EXPECT_FALSE(mDevice->Draw(type, first, count)) << ToBits(type) << ' ' << first;
            }
            // A refused draw must not spoil the pass: an ordinary one right after it still works.
            EXPECT_TRUE(mDevice->Draw(TriangleStrip, 0, 2));
        });
    });
}

TEST_F(OpenGLDrawing, OtherThreadsMakeMapAndReleaseResources) {
    AutoPtr<AVertexBuffer> vertices;
    AutoPtr<ASimpleTexture> texture;
    AutoPtr<EffectInstance> instance;
    // The thread is joined at once, so everything it made is finished and its own context may be
    // gone before this thread uses the resources.
    std::thread([&] {
        vertices = Words(std::vector<float>(12));
        // The buffer is made with zeros and filled through a mapping that ends with the statement,
        // so writing from another thread is tested as well.
        std::ranges::copy(kQuarter, MappedStream(vertices, 0, EAccessFlags::Write).Data());
        texture = MakeTexture(Image(1, 1, kGreen));
        instance = MakeInstance(PixelEffect(MapOf("2D"), "texture(State, uv)"));
    }).join();

    SetTexture(instance, "Map", texture);
    // Declared after the buffer that it reads, so it is destroyed first: its destructor asks it to
    // stop and waits for it, and only then does the buffer go.
    std::jthread reader([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            const MappedStream mapped(vertices);
            EXPECT_TRUE(mapped && std::equal(kQuarter.begin(), kQuarter.end(), mapped.Data()));
            // Makes a buffer and releases it at once, so that objects come and go on this thread
            // while the other one draws.
            Words(kQuarter);
        }
    });
    for (int frame = 0; frame < 10; ++frame) {
        const Image picture = RenderWith(instance, [&] {
            Bind(Positions(), {vertices});
            mDevice->Draw(TriangleStrip, 0, 2);
        });
        EXPECT_THAT(picture, SamePixels(Quarter(kGreen)));
    }
}

TEST_F(OpenGLDrawing, ADeviceCanMoveToAnotherThread) {
    EXPECT_THAT(Render([&] { Cover(kRed); }), AllPixels(kRed));
    // The join keeps the threads from using the device at the same time. It moves to the new
    // thread and back again.
    std::thread([&] { EXPECT_THAT(Render([&] { Cover(kGreen); }), AllPixels(kGreen)); }).join();
    EXPECT_THAT(Render([&] { Cover(kBlue); }), AllPixels(kBlue));
}

// A thread's context that is released goes; the next draw on the thread makes a new one.
TEST_F(OpenGLDrawing, ADeviceDrawsAgainAfterItsThreadReleasedItsContext) {
    EXPECT_THAT(Render([&] { Cover(kRed); }), AllPixels(kRed));
    mDevice->ReleaseLocalOGLContext();
    EXPECT_THAT(Render([&] { Cover(kGreen); }), AllPixels(kGreen));
}

// Each thread has a context of its own, and two new contexts count their changes alike: a device back from
// another thread must send again what it streamed there.
TEST_F(OpenGLDrawing, ADeviceBackFromAnotherThreadStreamsWhatItDrewThere) {
    const AutoPtr<AVertexBuffer> here = Words(kQuarter);
    const AutoPtr<AVertexBuffer> there = Words(std::vector<float>{0, -1, 0, 0, 0, 0, 1, -1, 0, 1, 0, 0});
    const auto drawFrom = [&](AVertexBuffer* stream) {
        return RenderWith(mFlat, [&] {
            Bind(Positions(), {stream});
            ASSERT_TRUE(mDevice->Draw(TriangleStrip, 0, 2));
        });
    };
    const Image bottomRight = Blank().Fill(16, 16, 32, 32, kWhite);
    EXPECT_THAT(drawFrom(here), SamePixels(Quarter()));
    std::thread([&] { EXPECT_THAT(drawFrom(there), SamePixels(bottomRight)); }).join();
    // The device last drew from this very buffer, but on the other thread. This thread's context
    // still has the first buffer attached, so skipping the stream would draw the top left quarter.
    EXPECT_THAT(drawFrom(there), SamePixels(bottomRight));
}

TEST_F(OpenGLDrawing, ABufferOfOneDeviceDrawsOnAnother) {
    AVirtualDevice* const other = CreateDevice(DeviceNames::GLCore());
    // If both names gave one device, the test would pass without showing anything, so they must
    // differ.
    ASSERT_NE(other, mDevice);
    const AutoPtr<AVertexBuffer> vertices = other->Caches().Buffers().Acquire(
        AcquireFormat(other, EVertexFormat::Position), 4, 0, kQuarter.data(), EResourceUsage::Default,
        EAccessFlags::None, EBufferState::Device);
    const Image picture = RenderWith(mFlat, [&] {
        Bind(Positions(), {vertices});
        mDevice->Draw(TriangleStrip, 0, 2);
    });
    EXPECT_THAT(picture, SamePixels(Quarter()));
}

// The devices of one thread draw through its one context. A device that finds the context as it left it
// sends nothing again, so each must notice what another attached and streamed in between.
TEST_F(OpenGLDrawing, DevicesThatShareAContextEachFindTheirOwnTargetsAndStreams) {
    // The green is fixed in the shader, so a draw that lands in the wrong target shows by its
    // colour as well as by its place.
    constexpr std::string_view kGreenAsItIs = R"(
        attribute vertexInS { vec3 position : POSITION; }
        attribute fragOutS { vec4 ColorOut; }
        GLSLShader VS { void main() { gl_Position = vec4(position, 1); } }
        GLSLShader PS { void main() { ColorOut = vec4(0, 1, 0, 1); } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out none) = VS;
            PixelShader (in none, out fragOutS) = PS;
        } })";
    AVirtualDevice* const other = CreateDevice(DeviceNames::GLCore());
    ASSERT_NE(other, mDevice);
    // Both targets have the same size, so neither the viewport nor the dimensions give away a
    // mix-up. Only the pixels do.
    const AutoPtr<ATarget> theirs = AcquireTarget(other, mWidth, mHeight, EFORMAT_R8G8B8A8_UNORM,
                                                  EMultiSampleType::SampleNone, 0, 1, /*sampled=*/true);
    const AutoPtr<IRenderEffect> effect = AcquireEffect(other, kGreenAsItIs.data(), std::ssize(kGreenAsItIs));
    ASSERT_TRUE(theirs && effect);
    const AutoPtr<EffectInstance> instance = effect->NewInstance();
    const AutoPtr<ADrawContext> context = new ADrawContext(other);
    const std::vector<float> bottomRight = {0, -1, 0, 0, 0, 0, 1, -1, 0, 1, 0, 0};
    const AutoPtr<AVertexBuffer> stream =
        other->Caches().Buffers().Acquire(nullptr, 12, 12, bottomRight.data(), EResourceUsage::Default,
                                          EAccessFlags::None, EBufferState::Device);
    // Does by hand for the second device what the fixture does for the first. The effect is
    // activated before its instance applies the parameters, the pass comes after both, and the
    // draw has to happen before the passes are finished.
    const auto drawOnTheOther = [&] {
        other->SetDefaultState();
        ATarget* const target = theirs;
        ASSERT_TRUE(other->SetTargets(1, &target, nullptr));
        const _Box2 viewport(0, 0, static_cast<float>(mWidth), static_cast<float>(mHeight));
        other->SetViewport(&viewport);
        other->ClearTargets(EClearFlags::Color, kClear);
        other->SetVertexFormat(AcquireFormat(other, EVertexFormat::Position));
        // The device takes an array of plain pointers, so the smart pointer is first put into one.
        AVertexBuffer* const streams[] = {stream};
        other->SetVertexBuffers(1, streams, nullptr);
        effect->Activate(*context, /*nested=*/false);
        instance->Apply(*context);
        effect->ActivatePass(*context, 0);
        EXPECT_TRUE(other->Draw(TriangleStrip, 0, 2));
        effect->PassesFinished(*context);
    };
    const Image picture = RenderWith(mFlat, [&] {
        Bind(Positions(), {Words(kQuarter)});
        ASSERT_TRUE(mDevice->Draw(TriangleStrip, 0, 2));
        drawOnTheOther();
        // Nothing is bound on this device since its first draw, yet the context they share now has
        // the other's target, stream and shaders attached.
        ASSERT_TRUE(mDevice->Draw(TriangleStrip, 0, 2));
    });
    EXPECT_THAT(picture, SamePixels(Quarter()));
    // If the draw before had gone on into this target, the top left would not be clear. If it had
    // used the other's stream or shader, the first picture would show green or a second quarter.
    EXPECT_THAT(ReadBack(theirs), SamePixels(Blank().Fill(16, 16, 32, 32, kGreen)));
}

} // namespace
} // namespace Vyr::Test
