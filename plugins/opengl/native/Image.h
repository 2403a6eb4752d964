#pragma once

#include "opengl/native/PixelFormats.h"
#include "opengl/native/SharedObject.h"
#include "vyr/objects/math/Vector.h"

#include <cstddef>
#include <span>
#include <vector>

namespace Vyr::Devices::OpenGL {

struct ImageDesc {
    const PixelFormat* format = nullptr;
    ETextureType type = ETextureType::Texture2D;
    vec3<int> size{1, 1, 1};
    int levels = 1;
    int slices = 1; ///< Six for each cube.
    int samples = 1;
    bool rowsBottomUp = false; ///< True for a target, whose row 0 is the bottom of the picture.
};

/// A box of one level of one slice. Its rows count from the top of the picture.
struct ImageRegion {
    int level = 0;
    int slice = 0;
    vec3<int> origin{0, 0, 0};
};

/// The texels of a texture or a target: an OpenGL texture, and the other forms in which shaders ask for it.
/// Every operation may be called on any thread, though on one image by one thread at a time.
class Image {
public:
    /// Null when the driver cannot hold such an image. The contents are undefined.
    static std::unique_ptr<Image> Create(Driver& driver, const ImageDesc& desc);

    const ImageDesc& Desc() const { return mDesc; }
    const SharedObject& Texture() const { return mTexture; }
    vec3<int> SizeOf(int level) const;

    /// One whole level of one slice, tightly packed, in OpenGL's row order. Not for a multisampled image.
    bool Read(int level, int slice, std::span<std::byte> texels) const;
    bool Write(int level, int slice, std::span<const std::byte> texels);
    /// False for the formats that OpenGL cannot filter or write: integers, depth and compressed blocks.
    bool GenerateMipMaps();

    /// Copies between equal formats or twins. Samples are resolved and rows turned over as the two images
    /// need.
    bool CopyTo(const ImageRegion& from, const vec3<int>& size, Image& destination, const ImageRegion& to);
    /// Fills the window that the current context draws to.
    bool StretchToWindow(int width, int height);

    /// What to bind for a sampler of that target, such as `GL_TEXTURE_2D_ARRAY`. Needs a context current.
    ObjectID ForSampler(GLenum target, bool decodeSRGB);
    /// To be called when drawing may change the image.
    void MarkChanged() { mIsResolved = false; }

private:
    struct View {
        GLenum target;
        GLenum format;
        SharedObject texture;
    };

    Image(const ImageDesc& desc, GLenum target, SharedObject texture);

    bool Allocate();
    /// This image, or for a multisampled one its resolved copy, brought up to date; null on failure.
    Image* Resolved();
    ObjectID ViewAs(GLenum target, GLenum format);

    /// A region's corner as OpenGL addresses it: rows in its order, and the slice in the coordinate after the
    /// last.
    vec3<int> NativeOrigin(const ImageRegion& region, int height) const;
    void ReadBox(int level, const vec3<int>& origin, const vec3<int>& size,
                 std::span<std::byte> texels) const;
    void WriteBox(int level, const vec3<int>& origin, const vec3<int>& size,
                  std::span<const std::byte> texels);

    void Blit(const ImageRegion& from, const vec3<int>& size, Image& destination,
              const ImageRegion& to) const;
    void CopyThroughMemory(const ImageRegion& from, const vec3<int>& size, Image& destination,
                           const ImageRegion& to) const;

    ImageDesc mDesc;
    GLenum mTarget;
    SharedObject mTexture;
    std::vector<View> mViews;
    std::unique_ptr<Image> mResolved;
    bool mIsResolved = false;
};

} // namespace Vyr::Devices::OpenGL
