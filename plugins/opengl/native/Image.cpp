/*
 * Holds one texture of any supported shape and moves whole levels of a slice in and out of it.
 * `Create` picks the OpenGL target from the description and allocates fixed storage. `Read` and
 * `Write` turn level and slice into OpenGL's coordinates, reorder packed depth and stencil words,
 * and pass the box to the call that fits target and format. `ForSampler` answers with the texture
 * itself or with a view of it under another target or format, made once and kept. The operations
 * that touch texels run inside a `ResourceScope`, so any thread may ask for them.
 */
#include "opengl/native/Image.h"

#include "vyr/system/TextureTypes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Vyr::Devices::OpenGL {
namespace {

constexpr int kStencilBits = 8;

GLenum TargetOf(const ImageDesc& desc) {
    const bool isArray = desc.slices > 1 || desc.type == ETextureType::Texture2DArray;
    switch (desc.type) {
        case ETextureType::Texture1D: return isArray ? GL_TEXTURE_1D_ARRAY : GL_TEXTURE_1D;
        // A cube counts its faces as slices, so it becomes an array only beyond `kCubeFaces`.
        case ETextureType::Cube:
            return desc.slices > kCubeFaces ? GL_TEXTURE_CUBE_MAP_ARRAY : GL_TEXTURE_CUBE_MAP;
        case ETextureType::Volume: return GL_TEXTURE_3D;
        default: break;
    }
    if (desc.samples > 1) {
        return isArray ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_MULTISAMPLE;
    }
    return isArray ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
}

/// The target for one element of an array target; any other target itself.
GLenum ElementTarget(GLenum target) {
    switch (target) {
        case GL_TEXTURE_1D_ARRAY: return GL_TEXTURE_1D;
        case GL_TEXTURE_2D_ARRAY: return GL_TEXTURE_2D;
        case GL_TEXTURE_2D_MULTISAMPLE_ARRAY: return GL_TEXTURE_2D_MULTISAMPLE;
        case GL_TEXTURE_CUBE_MAP_ARRAY: return GL_TEXTURE_CUBE_MAP;
        default: return target;
    }
}

/// The library keeps 24 bits of depth below the stencil byte, OpenGL above it.
void RotateWords(std::span<std::byte> texels, int bits) {
    // Stops before an incomplete word at the end, which stays as it was.
    for (std::size_t i = 0; i + sizeof(std::uint32_t) <= texels.size(); i += sizeof(std::uint32_t)) {
        std::uint32_t word = 0;
        std::memcpy(&word, &texels[i], sizeof word);
        // With 8 bits, 0x12ABCDEF becomes 0xABCDEF12: the stencil byte 0x12 moves from the top to
        // the bottom. Negative counts rotate right and undo this.
        word = std::rotl(word, bits);
        std::memcpy(&texels[i], &word, sizeof word);
    }
}

} // namespace

Image::Image(const ImageDesc& desc, GLenum target, SharedObject texture)
    : mDesc(desc), mTarget(target), mTexture(std::move(texture)) {}

// Returns null without a format or when OpenGL refuses the storage. The scope covers the
// allocation as well as the making of the texture.
std::unique_ptr<Image> Image::Create(Driver& driver, const ImageDesc& desc) {
    if (!desc.format) {
        return nullptr;
    }
    const ResourceScope scope(driver);
    const GLenum target = TargetOf(desc);
    std::unique_ptr<Image> image(new Image(desc, target, SharedObject::NewTexture(driver, target)));
    return image->Allocate() ? std::move(image) : nullptr;
}

// Storage made by these calls is immutable, which `glTextureView` requires of the texture that
// `ViewAs` passes it.
bool Image::Allocate() {
    return Succeeds([this] {
        const GLuint name = mTexture.Name();
        const GLenum format = mDesc.format->internalFormat;
        const auto [width, height, depth] = mDesc.size;
        switch (mTarget) {
            case GL_TEXTURE_1D: glTextureStorage1D(name, mDesc.levels, format, width); break;
            // The slices of a 1D array are the rows of a 2D image.
            case GL_TEXTURE_1D_ARRAY:
                glTextureStorage2D(name, mDesc.levels, format, width, mDesc.slices);
                break;
            case GL_TEXTURE_2D:
            case GL_TEXTURE_CUBE_MAP: glTextureStorage2D(name, mDesc.levels, format, width, height); break;
            case GL_TEXTURE_3D: glTextureStorage3D(name, mDesc.levels, format, width, height, depth); break;
            case GL_TEXTURE_2D_MULTISAMPLE:
                glTextureStorage2DMultisample(name, mDesc.samples, format, width, height, GL_TRUE);
                break;
            case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
                glTextureStorage3DMultisample(name, mDesc.samples, format, width, height, mDesc.slices,
                                              GL_TRUE);
                break;
            // Left for the 2D array and the cube map array, which take their slices as depth.
            default: glTextureStorage3D(name, mDesc.levels, format, width, height, mDesc.slices); break;
        }
        glTextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, mDesc.format->swizzle.data());
    });
}

vec3<int> Image::SizeOf(int level) const {
    // Halves each side per level but never below 1: a side of 5 gives 5, 2, 1, 1.
    return {std::max(mDesc.size.x >> level, 1), std::max(mDesc.size.y >> level, 1),
            std::max(mDesc.size.z >> level, 1)};
}

// Flips y for images kept bottom up: on a level 64 high, a box at y = 10 with height 16 starts at
// 64 - 10 - 16 = 38. A whole level stays at 0. The slice is then added to y for a 1D array, whose
// slices are rows, and to z for other targets.
vec3<int> Image::NativeOrigin(const ImageRegion& region, int height) const {
    vec3<int> origin = region.origin;
    if (mDesc.rowsBottomUp) {
        origin.y = SizeOf(region.level).y - origin.y - height;
    }
    (mTarget == GL_TEXTURE_1D_ARRAY ? origin.y : origin.z) += region.slice;
    return origin;
}

bool Image::Read(int level, int slice, std::span<std::byte> texels) const {
    const ResourceScope scope(mTexture.Owner());
    const vec3<int> size = SizeOf(level);
    if (!Succeeds([&] { ReadBox(level, NativeOrigin({level, slice}, size.y), size, texels); })) {
        return false;
    }
    if (mDesc.format->type == GL_UNSIGNED_INT_24_8) {
        // Undoes the rotation that `Write` applies, in the caller's own memory.
        RotateWords(texels, -kStencilBits);
    }
    return true;
}

bool Image::Write(int level, int slice, std::span<const std::byte> texels) {
    std::vector<std::byte> rotated;
    if (mDesc.format->type == GL_UNSIGNED_INT_24_8) {
        // The caller's texels are read-only, so a copy is rotated. This happens before the scope,
        // which may hold the lent context's lock.
        rotated.assign(texels.begin(), texels.end());
        RotateWords(rotated, kStencilBits);
        texels = rotated;
    }
    const ResourceScope scope(mTexture.Owner());
    const vec3<int> size = SizeOf(level);
    return Succeeds([&] {
        WriteBox(level, NativeOrigin({level, slice}, size.y), size, texels);
        glFlush(); // for the contexts of other threads
    });
}

void Image::ReadBox(int level, const vec3<int>& origin, const vec3<int>& size,
                    std::span<std::byte> texels) const {
    const PixelFormat& format = *mDesc.format;
    // OpenGL checks this size and raises an error, without writing, if the box needs more.
    const auto bytes = static_cast<GLsizei>(texels.size());
    if (format.IsCompressed()) {
        glGetCompressedTextureSubImage(mTexture.Name(), level, origin.x, origin.y, origin.z, size.x, size.y,
                                       size.z, bytes, texels.data());
    } else {
        glGetTextureSubImage(mTexture.Name(), level, origin.x, origin.y, origin.z, size.x, size.y, size.z,
                             format.layout, format.type, bytes, texels.data());
    }
}

void Image::WriteBox(int level, const vec3<int>& origin, const vec3<int>& size,
                     std::span<const std::byte> texels) {
    const PixelFormat& format = *mDesc.format;
    const GLuint name = mTexture.Name();
    const auto bytes = static_cast<GLsizei>(texels.size());
    // A cube map is not flat here, because the 3D calls address its faces by z. Only the
    // compressed calls are told a byte count, so for the others `texels` must cover the whole box.
    const bool isFlat = mTarget == GL_TEXTURE_2D || mTarget == GL_TEXTURE_1D_ARRAY;
    if (mTarget == GL_TEXTURE_1D) {
        glTextureSubImage1D(name, level, origin.x, size.x, format.layout, format.type, texels.data());
    } else if (isFlat && format.IsCompressed()) {
        glCompressedTextureSubImage2D(name, level, origin.x, origin.y, size.x, size.y, format.internalFormat,
                                      bytes, texels.data());
    } else if (isFlat) {
        glTextureSubImage2D(name, level, origin.x, origin.y, size.x, size.y, format.layout, format.type,
                            texels.data());
    } else if (format.IsCompressed()) {
        glCompressedTextureSubImage3D(name, level, origin.x, origin.y, origin.z, size.x, size.y, size.z,
                                      format.internalFormat, bytes, texels.data());
    } else {
        glTextureSubImage3D(name, level, origin.x, origin.y, origin.z, size.x, size.y, size.z, format.layout,
                            format.type, texels.data());
    }
}

bool Image::GenerateMipMaps() {
    const PixelFormat& format = *mDesc.format;
    // Levels are made by filtering, which is refused here for integer, depth and compressed
    // formats.
    if (format.IsInteger() || format.IsStoredAsDepth() || format.IsCompressed()) {
        return false;
    }
    const ResourceScope scope(mTexture.Owner());
    return Succeeds([this] {
        glGenerateTextureMipmap(mTexture.Name());
        glFlush();
    });
}

ObjectID Image::ForSampler(GLenum target, bool decodeSRGB) {
    // Multisampled texels can be read only through a multisample sampler. For any other target the
    // resolved image answers in its place, or an empty ID if there is none.
    if (mDesc.samples > 1 && ElementTarget(target) != GL_TEXTURE_2D_MULTISAMPLE) {
        Image* const resolved = Resolved();
        return resolved ? resolved->ForSampler(target, decodeSRGB) : ObjectID();
    }
    // An array and its single element are compatible, so a 2D array can serve a 2D sampler. A cube
    // map cannot, and gets an empty ID.
    if (ElementTarget(target) != ElementTarget(mTarget)) {
        return {};
    }
    const PixelFormat& format = *mDesc.format;
    // The sRGB format makes sampling decode to linear values; a format without such a twin is read
    // as it is.
    return ViewAs(target,
                  decodeSRGB && format.srgbFormat != GL_NONE ? format.srgbFormat : format.internalFormat);
}

ObjectID Image::ViewAs(GLenum target, GLenum format) {
    if (target == mTarget && format == mDesc.format->internalFormat) {
        return mTexture.ID();
    }
    // Views stay with the image, so each pair of target and format is made once.
    for (const View& view : mViews) {
        if (view.target == target && view.format == format) {
            return view.texture.ID();
        }
    }
    const int slicesPerElement = target == GL_TEXTURE_CUBE_MAP ? kCubeFaces : 1;
    // A target for a single element shows the first slice, or the first `kCubeFaces` for a cube;
    // an array target shows all slices.
    const int slices = target == ElementTarget(target) ? slicesPerElement : mDesc.slices;
    // `glTextureView` accepts only a name that has no target yet.
    SharedObject view = SharedObject::NewTextureName(mTexture.Owner());
    glTextureView(view.Name(), target, mTexture.Name(), format, 0, mDesc.levels, 0, slices);
    // A view starts with default parameters, so the swizzle has to be set on it again.
    glTextureParameteriv(view.Name(), GL_TEXTURE_SWIZZLE_RGBA, mDesc.format->swizzle.data());
    mViews.push_back({target, format, std::move(view)});
    return mViews.back().texture.ID();
}

} // namespace Vyr::Devices::OpenGL
