/*
 * Copies texels from one image to another or to the window's back buffer. CopyTo takes one of
 * three routes: a raw copy for equal storage and layout, a framebuffer blit where samples or row
 * order differ, and a trip through main memory where internal formats differ. A multisampled
 * source that cannot be copied raw is first reduced to a single-sampled copy held in mResolved.
 * That copy is refreshed only while mIsResolved is false, so whatever changes the image has to
 * call MarkChanged. Regions count rows from the top, and NativeOrigin converts them before each of
 * the three routes.
 */
#include "opengl/native/Image.h"

#include <algorithm>

namespace Vyr::Devices::OpenGL {
namespace {

/// One slice of an image as the source or the destination of a blit.
class BlitFramebuffer {
public:
    // Builds a temporary framebuffer around one level of the image. It needs a context current
    // from construction to destruction, and the image's texture must outlive it.
    BlitFramebuffer(const Image& image, int level, int layer) {
        const ImageDesc& desc = image.Desc();
        GLenum attachment = GL_COLOR_ATTACHMENT0;
        if (desc.format->IsStoredAsDepth()) {
            const bool hasStencil = desc.format->layout == GL_DEPTH_STENCIL;
            attachment = hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
            mBuffers = GL_DEPTH_BUFFER_BIT | (hasStencil ? GL_STENCIL_BUFFER_BIT : 0);
        }
        glCreateFramebuffers(1, &mName);
        // Attaching an array, cube or volume texture whole would make a layered framebuffer, from
        // which a blit reads layer 0 only. Naming the layer selects the wanted one, whereas a
        // plain texture has no layer to name.
        if (desc.slices > 1 || desc.type == ETextureType::Volume) {
            glNamedFramebufferTextureLayer(mName, attachment, image.Texture().Name(), level, layer);
        } else {
            glNamedFramebufferTexture(mName, attachment, image.Texture().Name(), level);
        }
    }
    BlitFramebuffer(const BlitFramebuffer&) = delete;
    BlitFramebuffer& operator=(const BlitFramebuffer&) = delete;
    ~BlitFramebuffer() { glDeleteFramebuffers(1, &mName); }

    GLuint Name() const { return mName; }
    GLbitfield Buffers() const { return mBuffers; }

private:
    GLuint mName = 0;
    GLbitfield mBuffers = GL_COLOR_BUFFER_BIT;
};

/// The scissor test is the one drawing state that a blit obeys.
class WithoutScissor {
public:
    // The initialiser of mWasEnabled runs before this body, so it records the state from before
    // the test is switched off.
    WithoutScissor() { glDisable(GL_SCISSOR_TEST); }
    WithoutScissor(const WithoutScissor&) = delete;
    WithoutScissor& operator=(const WithoutScissor&) = delete;
    ~WithoutScissor() {
        if (mWasEnabled) {
            glEnable(GL_SCISSOR_TEST);
        }
    }

private:
    bool mWasEnabled = glIsEnabled(GL_SCISSOR_TEST);
};

} // namespace

bool Image::CopyTo(const ImageRegion& from, const vec3<int>& size, Image& destination,
                   const ImageRegion& to) {
    const ResourceScope scope(mTexture.Owner());
    const ImageDesc& other = destination.mDesc;
    const bool isSameStorage = mDesc.format->internalFormat == other.format->internalFormat;
    const bool isSameLayout = mDesc.samples == other.samples && mDesc.rowsBottomUp == other.rowsBottomUp;
    // The resolved copy has one sample, so the nested call cannot enter this branch again. Four
    // samples to four with equal formats and row order skip it and keep their samples; four
    // samples to one go through it.
    if (mDesc.samples > 1 && !(isSameStorage && isSameLayout)) {
        Image* const resolved = Resolved();
        return resolved && resolved->CopyTo(from, size, destination, to);
    }
    // Texels in main memory cannot be uploaded to a multisampled texture. Returning here leaves
    // the destination unmarked, as nothing has been written.
    if (!isSameStorage && other.samples > 1) {
        return false;
    }
    // This comes before the copy, so that the destination's resolved copy counts as stale even if
    // the copy fails halfway.
    destination.MarkChanged();
    return Succeeds([&] {
        if (!isSameStorage) {
            CopyThroughMemory(from, size, destination, to);
        } else if (!isSameLayout) {
            // glCopyImageSubData demands equal sample counts and cannot reverse rows, while a blit
            // does both conversions.
            Blit(from, size, destination, to);
        } else {
            const vec3<int> source = NativeOrigin(from, size.y);
            const vec3<int> target = destination.NativeOrigin(to, size.y);
            glCopyImageSubData(mTexture.Name(), mTarget, from.level, source.x, source.y, source.z,
                               destination.mTexture.Name(), destination.mTarget, to.level, target.x, target.y,
                               target.z, size.x, size.y, size.z);
        }
        glFlush(); // for the contexts of other threads
    });
}

void Image::Blit(const ImageRegion& from, const vec3<int>& size, Image& destination,
                 const ImageRegion& to) const {
    const vec3<int> source = NativeOrigin(from, size.y);
    const vec3<int> target = destination.NativeOrigin(to, size.y);
    const bool turnsOver = mDesc.rowsBottomUp != destination.mDesc.rowsBottomUp;
    // Swapped row bounds make the blit mirror the picture. With target.y 10 and size.y 4 the rows
    // run from 14 down to 10, so the first source row lands in row 13 and the last in row 10.
    const int firstRow = target.y + (turnsOver ? size.y : 0);
    const int endRow = target.y + (turnsOver ? 0 : size.y);

    const BlitFramebuffer read(*this, from.level, source.z);
    const BlitFramebuffer draw(destination, to.level, target.z);
    const WithoutScissor guard;
    // OpenGL accepts only GL_NEAREST for depth, stencil and integer blits. Both rectangles have
    // the same size, which a blit from a multisampled image requires.
    glBlitNamedFramebuffer(read.Name(), draw.Name(), source.x, source.y, source.x + size.x, source.y + size.y,
                           target.x, firstRow, target.x + size.x, endRow, read.Buffers(), GL_NEAREST);
}

// Only float depth and its colour twin come here: OpenGL has no copy between a depth and a colour image.
void Image::CopyThroughMemory(const ImageRegion& from, const vec3<int>& size, Image& destination,
                              const ImageRegion& to) const {
    // The wide type keeps the products below, both for the allocation and for the row offsets,
    // from being computed in int.
    const std::ptrdiff_t width = size.x;
    std::vector<float> texels(width * size.y * size.z);
    ReadBox(from.level, NativeOrigin(from, size.y), size, std::as_writable_bytes(std::span(texels)));
    if (mDesc.rowsBottomUp != destination.mDesc.rowsBottomUp) {
        // Swaps rows from the outside in. Of five rows, 0 trades with 4 and 1 with 3, while row 2
        // stays where it is.
        for (int top = 0, bottom = size.y - 1; top < bottom; ++top, --bottom) {
            std::swap_ranges(texels.begin() + top * width, texels.begin() + (top + 1) * width,
                             texels.begin() + bottom * width);
        }
    }
    destination.WriteBox(to.level, destination.NativeOrigin(to, size.y), size,
                         std::as_bytes(std::span(texels)));
}

Image* Image::Resolved() {
    if (mDesc.samples == 1) {
        return this;
    }
    if (!mResolved) {
        // The copy keeps the format, size, slices and row order, so the blit below only merges
        // samples. If creation fails, mResolved stays null and the next call tries again.
        ImageDesc desc = mDesc;
        desc.samples = 1;
        mResolved = Create(mTexture.Owner(), desc);
    }
    if (mResolved && !mIsResolved) {
        // A multisampled texture has a single level, so level 0 of each slice is the whole image.
        for (int slice = 0; slice < mDesc.slices; ++slice) {
            Blit({.slice = slice}, mDesc.size, *mResolved, {.slice = slice});
        }
        mIsResolved = true;
    }
    return mResolved.get();
}

bool Image::StretchToWindow(int width, int height) {
    constexpr GLuint kWindow = 0;
    // A blit from a multisampled framebuffer may not change the size, so the stretch starts from
    // the resolved copy.
    const Image* const source = Resolved();
    return source && Succeeds([&] {
               const BlitFramebuffer read(*source, 0, 0);
               const WithoutScissor guard;
               // Mesa gives a window its buffers only while it is bound.
               GLint bound = 0;
               // The previous binding is put back at the end, so that later drawing does not land
               // in the window.
               glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
               glBindFramebuffer(GL_DRAW_FRAMEBUFFER, kWindow);
               glDrawBuffer(GL_BACK);
               // Rows go over unturned, which suits an image whose row 0 is the bottom, as it is
               // in the window. Linear filtering smooths the picture when the sizes differ.
               glBlitNamedFramebuffer(read.Name(), kWindow, 0, 0, mDesc.size.x, mDesc.size.y, 0, 0, width,
                                      height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
               glBindFramebuffer(GL_DRAW_FRAMEBUFFER, bound);
           });
}

} // namespace Vyr::Devices::OpenGL
