// The textures of the tiles: the outline's multi-channel distance, the rounded-edge normals and the random
// values per tile copy, each bound with the matrix that takes a tile point to its texel.

#include "vyr/materials/DistanceField.h"
#include "vyr/materials/TileTexturalizer.h"
#include "vyr/objects/UString.h"
#include "vyr/states/DeviceState.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/TextureTypes.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/Texture.h"

#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace Vyr::Devices {

namespace {

constexpr int kMinShapeSide = 16;
constexpr int kMaxShapeSide = 512;
constexpr int kMinNormalCount = 126; ///< Texels inside the border, on the shorter side.
constexpr int kMaxNormalSide = 1024;
constexpr float kHalfDiagonal = 0.7071f;

/// A texel count of at least `low` and at most `high`, clamped before it becomes an int: a size may be
/// infinite (a cell size of 0) or not a number (a tile without width). Not a number gives `low`.
int ClampedCount(double count, int low, int high) {
    if (!(count >= low)) {
        return low;
    }
    return count > high ? high : static_cast<int>(count);
}

/// 0 to 255 for 0 to 1; not a number gives 0.
std::uint8_t UnitByte(float value) {
    const float unit = value > 0 ? std::min(value, 1.0f) : 0.0f;
    return static_cast<std::uint8_t>(static_cast<int>(unit * 255));
}

/// a / b, or 0 for a zero `b`: a tile without width or height maps all its points to one texel column or
/// row, and its matrix stays finite.
float Ratio(float a, float b) {
    return b != 0 ? a / b : 0.0f;
}

/// Formats that store blue in the first byte of a texel.
bool IsBlueFirst(EFormat format) {
    return format == EFORMAT_B8G8R8A8 || format == EFORMAT_B8G8R8X8;
}

/// The device's nearest format to BGRA bytes, and the bytes of its texel; 0 bytes when it has none.
struct TexelFormat {
    explicit TexelFormat(AVirtualDevice& device)
        : format(device.Caps() ? device.Caps()->GetCompatibleFormat(EFORMAT_B8G8R8A8, ERasterUsage::Texture)
                               : EFORMAT_UNKNOWN),
          bytesPerTexel(format == EFORMAT_UNKNOWN ? 0
                                                  : std::max(AFormatConvertor::BytesPerPixel(format), 0)) {}

    TextureAttribute Attribute(int width, int height) const {
        return {.width = width,
                .height = height,
                .format = format,
                .mipLevels = 1,
                .type = ETextureType::Texture2D};
    }

    EFormat format;
    int bytesPerTexel;
};

/// The texels of a 2-D texture, written as channels x, y, z, w.
class TexelImage {
public:
    TexelImage(const TexelFormat& format, int width, int height)
        : mFormat(format),
          mWidth(width),
          mHeight(height),
          mBytes(std::size_t(width) * height * format.bytesPerTexel) {}

    bool Usable() const { return mFormat.bytesPerTexel > 0; }

    /// The channels go to the first bytes of the texel, blue and red exchanged for a blue-first format so
    /// that a shader reads x in its red channel; a narrower texel keeps what fits.
    void Set(int column, int row, std::array<std::uint8_t, 4> channels) {
        if (IsBlueFirst(mFormat.format)) {
            std::swap(channels[0], channels[2]);
        }
        const int bytes = mFormat.bytesPerTexel;
        std::uint8_t* texel = mBytes.data() + (std::size_t(row) * mWidth + column) * bytes;
        std::copy_n(channels.begin(), std::min(bytes, 4), texel);
    }

    TextureAttribute Attribute() const { return mFormat.Attribute(mWidth, mHeight); }
    const std::uint8_t* Data() const { return mBytes.data(); }

private:
    TexelFormat mFormat;
    int mWidth;
    int mHeight;
    std::vector<std::uint8_t> mBytes;
};

/// A new texture of the image, entered in the texture cache; null when the device cannot make it.
AutoPtr<ASimpleTexture> MakeTexture(AVirtualDevice& device, const TexelImage& image) {
    AutoPtr<ASimpleTexture> texture;
    if (!image.Usable() || !device.HasCaches()) {
        return nullptr;
    }
    if (device.Caches().Textures().Acquire(image.Attribute(), image.Data(), EResizeMethod::KeepSize, texture,
                                           nullptr, &device) != ETextureResult::Success) {
        return nullptr;
    }
    return texture;
}

/// The matrix that takes a point of the tile's box to the centre of its texel, with one border texel on
/// each side.
mat4<float> TileToTexel(const TileTexturalizer::Tile& tile, int width, int height) {
    const float w = tile.Width(), h = tile.Height();
    const float sx = Ratio(float(width - 2), float(width) * w),
                sy = Ratio(float(height - 2), float(height) * h);
    const float tx = 1.0f / float(width) - tile.bounds[0] * sx,
                ty = 1.0f / float(height) - tile.bounds[1] * sy;
    return {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1};
}

AutoPtr<TextureInstance> Bind(AVirtualDevice& device, const TexelImage& image, ASamplerState* sampler,
                              const mat4<float>& transform) {
    const AutoPtr<ASimpleTexture> texture = MakeTexture(device, image);
    AutoPtr<TextureInstance> instance = new TextureInstance(texture.Get());
    instance->SamplerState(sampler);
    instance->Transform(transform);
    return instance;
}

ASamplerState* NamedSampler(AVirtualDevice& device, const wchar_t* name) {
    return device.HasCaches() ? device.Caches().SamplerStates().Acquire(Intern(name)) : nullptr;
}

/// The sampler of the normal texture: linear, with a flat normal beyond the border.
ASamplerState* NormalSampler(AVirtualDevice& device) {
    if (!device.HasCaches()) {
        return nullptr;
    }
    UString* name = Intern(L"MarvaneTilingNormalSampler");
    SamplerStateCache& samplers = device.Caches().SamplerStates();
    if (ASamplerState* cached = samplers.Acquire(name)) {
        return cached;
    }
    ASamplerState wanted;
    wanted.Filters(ETextureFilter::Linear);
    wanted.AddressUVW(ETextureAddress::Border);
    wanted.BorderColor({0, 0, 1, 1});
    wanted.Name(name);
    return samplers.Acquire(&wanted);
}

/// The sample point of texel (column, row): texel 1 starts at the box's low corner.
vec2<float> SamplePoint(const TileTexturalizer::Tile& tile, int column, int row, float dx, float dy) {
    return {tile.bounds[0] + (float(column) - 0.5f) * dx, tile.bounds[1] + (float(row) - 0.5f) * dy};
}

constexpr std::uint32_t RotateLeft(std::uint32_t value, int bits) {
    return std::rotl(value, bits);
}
constexpr std::uint32_t RotateRight(std::uint32_t value, int bits) {
    return std::rotr(value, bits);
}

} // namespace

AutoPtr<TextureInstance> TileTexturalizer::CreateShapeTexture(AVirtualDevice& device,
                                                              const Tile& tile) const {
    const MSDF::Shape shape = BuildShape(tile);
    // Half a texel diagonal below the gap between same-coloured edges keeps their channels apart.
    const float cell = MSDF::MinSameColorDistance(shape) * kHalfDiagonal * 0.5f;
    const float w = tile.Width(), h = tile.Height();
    const int nx = ClampedCount(std::ceil(double(w) / cell) + 2, kMinShapeSide, kMaxShapeSide);
    const int ny = ClampedCount(std::ceil(double(h) / cell) + 2, kMinShapeSide, kMaxShapeSide);
    const float dx = w / float(nx - 2), dy = h / float(ny - 2);
    const float scale = Ratio(0.5f, dx + dy);
    TexelImage image{TexelFormat(device), nx, ny};
    if (image.Usable()) {
        const float inset = insetSize;
        const MSDF::ShapeEvaluator field(shape);
        tbb::parallel_for(0, ny, [&](int row) {
            for (int column = 0; column < nx; ++column) {
                float distances[3];
                field.Evaluate(distances, SamplePoint(tile, column, row, dx, dy));
                std::array<std::uint8_t, 4> texel{};
                for (int c = 0; c < 3; ++c) {
                    texel[c] = UnitByte((distances[c] + inset) * scale + 0.5f);
                }
                image.Set(column, row, texel);
            }
        });
    }
    return Bind(device, image, NamedSampler(device, L"LinearBorderWhite"), TileToTexel(tile, nx, ny));
}

AutoPtr<TextureInstance> TileTexturalizer::CreateNormalTexture(AVirtualDevice& device, Tile& tile) const {
    const float size = cornerRoundingSize, inset = insetSize;
    const double spacing = 2.0 * size * kHalfDiagonal / 3.0;
    const double w = tile.Width(), h = tile.Height();
    double nx = std::ceil(w / spacing), ny = std::ceil(h / spacing);
    if (nx + 2 < kMinNormalCount + 2) {
        nx = kMinNormalCount;
    }
    if (ny + 2 < kMinNormalCount + 2) {
        ny = kMinNormalCount;
    }
    // The texels stay square: the longer side follows the shorter one.
    if (h > w) {
        ny = std::trunc(nx * h / w);
    } else {
        nx = std::trunc(ny * w / h);
    }
    const int width = ClampedCount(nx, kMinNormalCount, kMaxNormalSide - 2) + 2;
    const int height = ClampedCount(ny, kMinNormalCount, kMaxNormalSide - 2) + 2;
    tile.ComputeEdgeNormals(cornerRoundingAngle);
    const float dx = float(tile.Width() / (width - 2)), dy = float(tile.Height() / (height - 2));
    TexelImage image{TexelFormat(device), width, height};
    if (image.Usable()) {
        const Tile& shape = tile;
        tbb::parallel_for(0, height, [&](int row) {
            for (int column = 0; column < width; ++column) {
                std::array<std::uint8_t, 4> texel{127, 127, 255, 255};
                const vec2<float> p = SamplePoint(shape, column, row, dx, dy);
                int edge = -1;
                float d = shape.DistanceToBoundary(p, edge);
                if (edge >= 0 && d < size + inset) {
                    if (!shape.Contains(p)) {
                        d = -d;
                    }
                    const float f = (d - inset) / size;
                    const vec3<float> edgeNormal = shape.edgeNormals[edge];
                    vec3<float> n = edgeNormal + (vec3<float>(0, 0, 1) - edgeNormal) * f;
                    if (const float lengthSquared = LengthSquared(n); lengthSquared != 0) {
                        n = n * (1.0f / std::sqrt(lengthSquared));
                    }
                    texel = {UnitByte((n.x + 1) * 0.5f), UnitByte((n.y + 1) * 0.5f),
                             UnitByte((n.z + 1) * 0.5f), 255};
                }
                image.Set(column, row, texel);
            }
        });
    }
    return Bind(device, image, NormalSampler(device), TileToTexel(tile, width, height));
}

std::array<std::uint8_t, 4> TileTexturalizer::RandomTexel(int index, int row, int column) {
    // The final mix of Bob Jenkins' lookup3 hash over the tile index, the row and the column.
    const std::uint32_t k = static_cast<std::uint32_t>(index);
    std::uint32_t b = k + 0xDEADBE18u + static_cast<std::uint32_t>(row);
    const std::uint32_t c0 = (b ^ 0xDEADBF18u) - RotateLeft(b, 14);
    std::uint32_t a =
        ((k * 107021u + 0xDEADBE18u + static_cast<std::uint32_t>(column)) ^ c0) - RotateLeft(c0, 11);
    b = (b ^ a) - RotateRight(a, 7);
    const std::uint32_t c1 = (c0 ^ b) - RotateLeft(b, 16);
    a = (c1 ^ a) - RotateLeft(c1, 4);
    b = (b ^ a) - RotateLeft(a, 14);
    const std::uint32_t h = (c1 ^ b) - RotateRight(b, 8);
    return {0, 0, static_cast<std::uint8_t>((h >> 8) & 255u), static_cast<std::uint8_t>(h >> 24)};
}

AutoPtr<TextureInstance> TileTexturalizer::CreateRandomTexture(AVirtualDevice& device, int index) {
    KString key(L"TilingRandomTexture");
    key += index;
    const TexelFormat format(device);
    const TextureAttribute attribute = format.Attribute(kRandomTextureSide, kRandomTextureSide);
    AutoPtr<ASimpleTexture> texture;
    // Every tile material on the device shares the texture of a tile index; it is made on the first need.
    if (format.bytesPerTexel > 0 && device.HasCaches()) {
        TextureCache& cache = device.Caches().Textures();
        if (cache.Acquire(key, attribute, nullptr, EResizeMethod::KeepSize, texture, nullptr, &device,
                          ETextureCacheFlags::None) != ETextureResult::Success) {
            TexelImage image(format, kRandomTextureSide, kRandomTextureSide);
            tbb::parallel_for(0, kRandomTextureSide, [&](int row) {
                for (int column = 0; column < kRandomTextureSide; ++column) {
                    image.Set(column, row, RandomTexel(index, row, column));
                }
            });
            texture.Reset();
            cache.Acquire(key, attribute, image.Data(), EResizeMethod::KeepSize, texture, nullptr, &device,
                          ETextureCacheFlags::CreateOnMiss);
        }
    }
    AutoPtr<TextureInstance> instance = new TextureInstance(texture.Get());
    instance->SamplerState(NamedSampler(device, L"PointWrap"));
    constexpr float kTexel = 1.0f / kRandomTextureSide;
    instance->Transform({kTexel, 0, 0, 0, 0, kTexel, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1});
    return instance;
}

void TileTexturalizer::BuildTileTextures(AVirtualDevice& device, TilePatternList& patterns) {
    patterns.Add(nullptr);
    const bool rounded = cornerRoundingAngle > 0 && cornerRoundingSize > 0;
    for (int k = 0; k < tiles.Count(); ++k) {
        Tile& tile = tiles[k];
        auto* pattern = new (std::nothrow) TilePattern;
        pattern->axisA = offsetU;
        pattern->axisB = offsetV;
        pattern->repeatRange = ComputeLatticeBounds(tile);
        const vec2<float> low(tile.bounds[0], tile.bounds[1]);
        pattern->alignmentOffset = vec2<float>(0, 0) - low;
        pattern->tilingMap = CreateShapeTexture(device, tile);
        if (rounded) {
            pattern->normalDistortMap = CreateNormalTexture(device, tile);
        }
        if (tile.randomised) {
            pattern->randomnessMap = CreateRandomTexture(device, k);
        }
        pattern->outline.SetCapacity(tile.outline.Count());
        for (int i = 0; i < tile.outline.Count(); ++i) {
            pattern->outline.Add(tile.outline[i] - low);
        }
        patterns.Add(AutoPtr<TilePattern, Atomic>(pattern));
    }
}

} // namespace Vyr::Devices
