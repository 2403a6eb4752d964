/*
 * Draws single frames with the device and turns the result into an Image of float colours.
 * RenderInto keeps the fixed order of a frame and calls the test's drawing in the middle of it;
 * Render adds the read-back, which copies the target to a texture that can be mapped and decodes
 * it texel by texel. Textures, targets, buffers and effects are acquired through the device, and
 * OrThrow turns a null or false result into an exception. Draw and UseState belong inside the
 * drawing callback, where the frame is open and the camera active.
 */
#include "support/PictureTest.h"

#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/MappableRaster.h"

#include <glm/gtc/packing.hpp>
#include <glm/packing.hpp>

#include <cstring>
#include <stdexcept>

namespace Vyr::Test {

using namespace Devices;
using namespace Objects;

namespace {

// Hands the value through when it tests true, so a call that gives a bool, a raw pointer or an
// AutoPtr can be wrapped in place. `what` completes the sentence: "make a texture" throws "cannot
// make a texture".
template <class T>
T OrThrow(T made, const std::string& what) {
    if (!made) {
        throw std::runtime_error("cannot " + what);
    }
    return made;
}

// `index` counts in values of T, not in bytes: Load<float>(texel, 1) reads bytes 4 to 7. The copy
// is needed because a texel need not be aligned for T.
template <class T>
T Load(const std::byte* texel, int index = 0) {
    T value;
    std::memcpy(&value, texel + index * sizeof value, sizeof value);
    return value;
}

// Channels that the format lacks come out as 0, and a missing alpha as 1. An 8-bit channel is
// divided by 255, so a byte of 51 gives 0.2.
Color Decode(const std::byte* texel, EFormat format) {
    const auto unorm = [&](int index) { return Load<std::uint8_t>(texel, index) / 255.0f; };
    switch (format) {
        case EFORMAT_R8G8B8A8_UNORM: return {unorm(0), unorm(1), unorm(2), unorm(3)};
        case EFORMAT_R8G8B8X8: return {unorm(0), unorm(1), unorm(2), 1};
        case EFORMAT_B8G8R8A8: return {unorm(2), unorm(1), unorm(0), unorm(3)};
        case EFORMAT_B8G8R8X8: return {unorm(2), unorm(1), unorm(0), 1};
        case EFORMAT_R8_UNORM: return {unorm(0), 0, 0, 1};
        case EFORMAT_R24G8:
        case EFORMAT_R24X8:
            // Depth is in the low 24 bits and is scaled to 0..1; the top byte stays a plain
            // number. The word 0x80FFFFFF gives red 1 and green 128.
            return {(Load<std::uint32_t>(texel) & 0xFFFFFF) / float{0xFFFFFF},
                    1.0f * Load<std::uint8_t>(texel, 3), 0, 1};
        case EFORMAT_R32_FLOAT_X8: return {Load<float>(texel), 1.0f * Load<std::uint8_t>(texel, 4), 0, 1};
        default: break;
    }
    const FormatDesc& desc = AFormatConvertor::GetFormatDesc(format);
    OrThrow(desc.mKind == EComponentKind::Float, "decode " + ToUtf8(desc.mName->View()));
    float channels[] = {0, 0, 0, 1};
    // Takes all channels to be as wide as red: 64 bits with 16 for red make four channels, 32 bits
    // with 32 for red make one, and the rest keep their defaults. A width other than 16 is read as
    // 32-bit floats.
    for (int i = 0; i < desc.mBitsPerPixel / desc.mRedBits; ++i) {
        channels[i] =
            desc.mRedBits == 16 ? glm::unpackHalf1x16(Load<std::uint16_t>(texel, i)) : Load<float>(texel, i);
    }
    return {channels[0], channels[1], channels[2], channels[3]};
}

// Gives the colour format in which ReadBack copies a depth format, one that Decode has a case for
// or reads as floats. Other formats stay as they are.
EFormat ColorTwinOf(EFormat format) {
    switch (format) {
        case EFORMAT_D24S8: return EFORMAT_R24G8;
        case EFORMAT_D24X8: return EFORMAT_R24X8;
        case EFORMAT_D32_FLOAT: return EFORMAT_R32_FLOAT;
        case EFORMAT_D32_FLOAT_S8: return EFORMAT_R32_FLOAT_X8;
        default: return format;
    }
}

// `data` may be null, as in ReadBack, where a copy fills the texture afterwards. The result of
// Acquire is not looked at; a texture that is still null is what counts as failure.
AutoPtr<ASimpleTexture> NewTexture(AVirtualDevice& device, int width, int height, EFormat format,
                                   const void* data) {
    const TextureAttribute attribute{
        .width = width, .height = height, .format = format, .access = EAccessFlags::ReadWrite};
    AutoPtr<ASimpleTexture> texture;
    device.Caches().Textures().Acquire(attribute, data, EResizeMethod::Default, texture);
    return OrThrow(texture, "make a texture");
}

} // namespace

// MakeTarget reads mWidth and mHeight, so the class must go on declaring them, and the device's
// context, ahead of the targets: members are initialised in the order of declaration.
PictureTest::PictureTest(int width, int height)
    : DeviceTest(DeviceNames::GLCore()),
      mWidth(width),
      mHeight(height),
      mContext(new ADrawContext(mDevice)),
      mColorTarget(MakeTarget(EFORMAT_R8G8B8A8_UNORM)),
      mDepthTarget(MakeTarget(EFORMAT_D24S8)) {}

Image PictureTest::Render(const Drawing& draw) {
    RenderInto({mColorTarget}, mDepthTarget, draw);
    return ReadBack(mColorTarget);
}

// `colors` needs at least one entry, even if it is null, because front() is read. For depth alone
// pass {nullptr} and a depth target.
void PictureTest::RenderInto(const std::vector<ATarget*>& colors, ATarget* depth, const Drawing& draw) {
    OrThrow(mDevice->BeginFrame() && mDevice->BeginScene(), "begin a frame");
    mDevice->SetDefaultState();
    OrThrow(mDevice->SetTargets(std::ssize(colors), colors.data(), depth), "bind the targets");
    // The viewport follows the first target and not the fixture's size, so a target made larger or
    // smaller is still covered in full.
    const ATarget& first = colors.front() ? *colors.front() : *depth;
    const _Box2 viewport(0, 0, first.Width(), first.Height());
    mDevice->SetViewport(&viewport);
    mDevice->ClearTargets(EClearFlags::All, mBackground);

    // Made anew for each frame, so a test can change mView and mProjection between two frames.
    const AutoPtr<ARenderCamera> camera =
        new ARenderCamera(new SharedMatrix(mView), new SharedMatrix(mProjection));
    camera->Activate(*mContext);
    draw();
    // Must come before the scene ends, or consolidated items would be absent from the picture that
    // is read back.
    Sys::Drawing().FlushConsolidated(*mContext);
    OrThrow(mDevice->EndScene() && mDevice->EndFrame(), "end the frame");
}

Image PictureTest::ReadBack(IBaseRaster* raster) {
    const EFormat format = ColorTwinOf(raster->Format());
    // MakeTarget asks for no access, so its targets are not mapped themselves; the copy has the
    // same size and is made for reading and writing.
    const AutoPtr<ASimpleTexture> copy =
        NewTexture(*mDevice, raster->Width(), raster->Height(), format, nullptr);
    OrThrow(mDevice->CopyRaster(raster, copy), "copy the raster");
    const AutoPtr<AMappableRaster> surface = OrThrow(copy->FaceRaster(0), "open the copy");
    const MappedRaster texels(*surface, EAccessFlags::Read);
    OrThrow(static_cast<bool>(texels), "map the copy");
    const int texelSize = AFormatConvertor::BytesPerPixel(format);
    // Row(y) finds the start of each row, so the pitch may exceed the width: in a format of 4
    // bytes, x = 3 is at byte 12 of its row.
    return Image(copy->Width(), copy->Height(),
                 [&](int x, int y) { return Decode(texels.Row(y) + x * texelSize, format); });
}

// Makes a new item for each call and draws it into mContext, the context in which RenderInto
// activated the camera.
void PictureTest::Draw(IRenderGeom* geometry, EffectInstance* instance, const mat4<float>& world) {
    const AutoPtr<RenderItem> item = new RenderItem;
    item->RenderGeometry(geometry);
    item->EffectInst(instance);
    item->WorldMatrix(new SharedMatrix(world));
    item->Draw(*mContext, /*makeActive=*/true);
}

// Width and height fall back separately: a width of 64 with a height of 0 gives 64 by mHeight.
// `samples` is cast as it is, so it must be a value of EMultiSampleType.
AutoPtr<ATarget> PictureTest::MakeTarget(EFormat format, int samples, int width, int height) {
    return OrThrow(
        AcquireTarget(mDevice, width ? width : mWidth, height ? height : mHeight, format,
                      static_cast<EMultiSampleType>(samples), 0, 1, /*sampled=*/true, EAccessFlags::None,
                      /*formatAsGiven=*/true),
        "make a target");
}

AutoPtr<ASimpleTexture> PictureTest::MakeTexture(const Image& image, EFormat format) {
    if (format == EFORMAT_R32G32B32A32_FLOAT) {
        // The pixels go over unconverted, which relies on Color being four packed floats in the
        // order of the texel.
        return NewTexture(*mDevice, image.Width(), image.Height(), format, image.Pixels().data());
    }
    OrThrow(format == EFORMAT_R8G8B8A8_UNORM, "encode that format");
    std::vector<std::uint32_t> texels;
    for (const Color& pixel : image.Pixels()) {
        // Clamps each channel to 0..1 and puts red in the lowest byte, so opaque red becomes
        // 0xFF0000FF. In little-endian memory these are the bytes R, G, B, A that Decode expects.
        texels.push_back(glm::packUnorm4x8({pixel.x, pixel.y, pixel.z, pixel.w}));
    }
    return NewTexture(*mDevice, image.Width(), image.Height(), format, texels.data());
}

AutoPtr<EffectInstance> PictureTest::MakeInstance(std::string_view effectText) {
    const AutoPtr<IRenderEffect> effect = AcquireEffect(mDevice, effectText.data(), std::ssize(effectText));
    // The message below is put together on success as well, so a null log has to be replaced by an
    // empty text each time.
    const char* const log = mDevice->ErrorString();
    return OrThrow(effect, std::string("compile the effect: ") + (log ? log : ""))->NewInstance();
}

AutoPtr<SimpleMesh> PictureTest::MakeMesh(EPrimitiveType type, EVertexFormat bits,
                                          const std::vector<float>& vertices,
                                          const std::vector<std::uint32_t>& indices) {
    AVertexFormat* const format = OrThrow(AcquireFormat(mDevice, bits), "make the vertex format");
    BufferCache& buffers = mDevice->Caches().Buffers();
    // The stride counts floats, not bytes: the 32 floats of MakeQuad at 8 for each vertex make 4
    // vertices.
    const AutoPtr<AVertexBuffer> vertexBuffer =
        buffers.Acquire(format, std::ssize(vertices) / format->Stride(), 0, vertices.data(),
                        EResourceUsage::Default, EAccessFlags::ReadWrite, EBufferState::Device);
    AutoPtr<AIndexBuffer> indexBuffer;
    if (!indices.empty()) {
        indexBuffer = buffers.Acquire(std::ssize(indices), EElementFormat::Index32, /*dataIsShort=*/false,
                                      indices.data(), EResourceUsage::Default, EAccessFlags::ReadWrite,
                                      EBufferState::Device);
    }
    return new SimpleMesh(type, OrThrow(vertexBuffer, "make the vertex buffer"), indexBuffer);
}

// Interleaves the channels into one vertex buffer and makes no index buffer, so each vertex of
// each triangle must be listed.
AutoPtr<SimpleMesh> PictureTest::MeshOf(EPrimitiveType type, const std::vector<Channel>& channels) {
    const AutoPtr<VertexFormat> format = new VertexFormat;
    for (const Channel& channel : channels) {
        format->AddField({channel.usage, channel.type});
    }
    // Has to follow the last AddField and precede the uses of Stride and Offset below.
    format->SetStdOffsets();
    // The first channel sets the number of vertices for all: 18 values of Float3 make 6. There
    // must be at least one channel.
    const int count = std::ssize(channels[0].values) / SizeInWords(channels[0].type);
    std::vector<float> vertices(count * format->Stride());
    for (const auto& [usage, fieldType, values] : channels) {
        // A channel with too few values repeats them.
        for (int words = SizeInWords(fieldType), i = 0; i < count * words; ++i) {
            // i / words is the vertex and i % words the component. With a stride of 5, value 3 of
            // a Float2 at offset 3 lands at 1 * 5 + 3 + 1 = 9. A channel needs at least one value,
            // since its size is the divisor.
            vertices[i / words * format->Stride() + format->Offset(usage) + i % words] =
                values[i % values.size()];
        }
    }
    return new SimpleMesh(
        type, mDevice->Caches().Buffers().Acquire(format, count, 0, vertices.data(), {}, EAccessFlags::Read,
                                                  EBufferState::Device));
}

AutoPtr<SimpleMesh> PictureTest::MakeFramedQuad(float left, float right) {
    const vec2<float> corners[] = {{left, 1}, {right, 1}, {right, -1}, {left, -1}};
    const std::vector<int> clockwise = {0, 1, 2, 0, 2, 3}, counterClockwise = {0, 2, 1, 0, 3, 2};
    std::vector<float> positions, normals, tangents, binormals, uvs;
    // Picks the winding that counts as front, so the quad survives back-face culling under either
    // convention.
    for (const int corner : Sys::FrontIsCounterClockwise() ? counterClockwise : clockwise) {
        const vec2<float> at = corners[corner];
        positions.insert(positions.end(), {at.x, at.y, 0.5f});
        normals.insert(normals.end(), {0, 0, -1});
        tangents.insert(tangents.end(), {1, 0, 0});
        binormals.insert(binormals.end(), {0, 1, 0});
        // Derived from the position and not from the quad's edges: a quad from -1 to 0 has u from
        // 0 to 0.5, and one from 0 to 1 continues there.
        uvs.insert(uvs.end(), {(at.x + 1) / 2, (1 - at.y) / 2});
    }
    using U = EVertexFieldUsage;
    using T = EVertexFieldType;
    return MeshOf(EPrimitiveType::TriangleList, {{U::Position, T::Float3, positions},
                                                 {U::Normal, T::Float3, normals},
                                                 {U::Tangent, T::Float3, tangents},
                                                 {U::Binormal, T::Float3, binormals},
                                                 {U::TexCoord, T::Float2, uvs}});
}

// Each row is position, normal and texture coordinates, 8 floats that must match the format bits
// given to MakeMesh. Unlike in MakeFramedQuad, the texture coordinates span 0 to 1 whatever the
// size.
AutoPtr<SimpleMesh> PictureTest::MakeQuad(float left, float bottom, float right, float top, float z) {
    // clang-format off
    const std::vector<float> vertices = {left,  top,    z, 0, 0, -1, 0, 0,
                                         right, top,    z, 0, 0, -1, 1, 0,
                                         right, bottom, z, 0, 0, -1, 1, 1,
                                         left,  bottom, z, 0, 0, -1, 0, 1};
    // clang-format on
    const std::vector<std::uint32_t> clockwise = {0, 1, 2, 0, 2, 3};
    // Swapping the last two corners of each triangle reverses its winding.
    const std::vector<std::uint32_t> counterClockwise = {0, 2, 1, 0, 3, 2};
    return MakeMesh(EPrimitiveType::TriangleList,
                    EVertexFormat::Position | EVertexFormat::Normal | EVertexFormat::TexCoord0, vertices,
                    Sys::FrontIsCounterClockwise() ? counterClockwise : clockwise);
}

// A name that the effect does not have throws, so a misspelt parameter cannot pass unnoticed.
int PictureTest::IndexOf(const EffectInstance* instance, std::string_view name) {
    const int index = instance->Values().Parameters().IndexOfName(Intern(ToWide(name)));
    OrThrow(index >= 0, "find the parameter " + std::string(name));
    return index;
}

// A null raster sets a null texture, which takes away the one set before.
void PictureTest::SetTexture(EffectInstance* instance, std::string_view name, IBaseRaster* raster) {
    const AutoPtr<TextureInstance> texture = raster ? new TextureInstance(raster) : nullptr;
    instance->Values().AsTexture(IndexOf(instance, name), texture);
}

void PictureTest::SetSampler(EffectInstance* instance, std::string_view name, std::string_view state) {
    ASamplerState* const sampler = AcquireSamplerState(mDevice, Intern(ToWide(state)));
    instance->Values().AsSampler(IndexOf(instance, name),
                                 OrThrow(sampler, "find the sampler " + std::string(state)));
}

// Call it from the drawing: RenderInto sets the default states just before that, which would undo
// a state bound earlier.
void PictureTest::UseState(std::string_view name) {
    IDeviceState* const state = AcquireRenderState(mDevice, Intern(ToWide(name)));
    OrThrow(state, "find the state " + std::string(name))->Activate(*mContext, /*force=*/false);
}

} // namespace Vyr::Test
