// A mappable raster can be filled from a procedural texture function, and so reaches up to proctex.

#include "vyr/textures/MappableRaster.h"

#include "vyr/objects/ObjModel.h"
#include "vyr/proctex/TextureFunction.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/Texture.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>

namespace Vyr::Devices {
namespace {

constexpr int kNoFace = -1;
constexpr int kFaceCount = 6;

/// The direction through the point (u, v, w) of a cube face, whose own axis is w.
vec3<float> FaceToDirection(int face, const vec3<float>& p) {
    switch (face) {
        case 0: return {p.z, p.y, -p.x};
        case 1: return {-p.z, p.y, p.x};
        case 2: return {p.x, p.z, -p.y};
        case 3: return {p.x, -p.z, p.y};
        case 5: return {-p.x, p.y, -p.z};
        default: return p;
    }
}

/// Fills a range of the rows of one slice.
struct ThreadedFill {
    void operator()(const tbb::blocked_range<int>& rows) const {
        for (int row = rows.begin(); row != rows.end(); ++row) {
            FillRow(row);
        }
    }

    // An evaluation is one long chain of dependent steps. With its point written well ahead and its colour
    // packed later, the processor can overlap the chains of neighbouring texels.
    void FillRow(int row) const {
        constexpr int kBatch = 64;
        const int bytesPerPixel = AFormatConvertor::BytesPerPixel(format);
        char* texel = reinterpret_cast<char*>(texels->Row(row, slice));
        vec3<float> position(topLeft.x, topLeft.y - static_cast<float>(row) * step.y, topLeft.z);
        vec3<float> points[kBatch];
        vec4<float> colors[kBatch];
        for (int column = 0; column < width; column += kBatch) {
            const int count = std::min(kBatch, width - column);
            for (int i = 0; i < count; ++i, position.x += step.x) {
                points[i] = face == kNoFace ? position : FaceToDirection(face, position);
            }
            function->EvaluateMany({points, points + count}, {colors, colors + count});
            AFormatConvertor::FloatToFormat({colors, colors + count}, format, texel, bytesPerPixel);
            texel += count * bytesPerPixel;
        }
    }

    const ATextureFunction* function;
    const MappedRaster* texels;
    EFormat format;
    int face;
    int width;
    int slice;
    vec3<float> topLeft; ///< The centre of the slice's first texel.
    vec3<float> step;
};

/// Fills a raster from the texel centres of a box. The box of a cube face is flat.
bool FillBox(AMappableRaster& raster, ATextureFunction& function, const vec3<float>& minimum,
             const vec3<float>& maximum, int face, const wchar_t* mapWarning) {
    const ASimpleTexture& texture = *raster.ParentTexture();
    if (!AFormatConvertor::CanPackFormat(texture.Format())) {
        ObjModel::Error(L"Currently not supported");
        return false;
    }
    const MappedRaster texels(raster, EAccessFlags::Write);
    if (!texels) {
        ObjModel::Warning(mapWarning);
        return false;
    }

    const int mip =
        ASimpleTexture::MipSliceFromIndex(raster.SubTextureIndex(), std::max(texture.MipLevels(), 1));
    const vec3<int> size = texture.LevelSize(mip);
    const vec3<float> step = (maximum - minimum) / vec3<float>(size);
    ThreadedFill fill{&function, &texels, texture.Format(), face, size.x, 0, minimum + step * 0.5f, step};
    fill.topLeft.y += static_cast<float>(size.y - 1) * step.y;

    function.StartEvaluation(size.xy(), *texture.VirtualDevice());
    for (; fill.slice < size.z; ++fill.slice, fill.topLeft.z += step.z) {
        tbb::parallel_for(tbb::blocked_range<int>(0, size.y), fill);
    }
    function.EndEvaluation();
    return true;
}

} // namespace

AMappableRaster::AMappableRaster(ASimpleTexture* texture, int subTextureIndex, void* deviceObject)
    : mParent(texture), mSubTextureIndex(subTextureIndex), mDeviceObject(deviceObject) {}

AMappableRaster::AMappableRaster(const AMappableRaster& other) = default;
AMappableRaster& AMappableRaster::operator=(const AMappableRaster& other) = default;
AMappableRaster::~AMappableRaster() = default;

void AMappableRaster::ParentTexture(ASimpleTexture* texture) {
    mParent = texture;
}

bool AMappableRaster::Fill(ATextureFunction* function, const vec3<float>& minimum,
                           const vec3<float>& maximum) {
    return mParent && function && function->Type() != ETextureFunctionType::TextureCube &&
           FillBox(*this, *function, minimum, maximum, kNoFace,
                   L"Unable to map texture for writing in AMappableRaster.Fill().");
}

bool AMappableRaster::FillCube(ATextureFunction* function, int face) {
    return mParent && function && function->Type() == ETextureFunctionType::TextureCube && face >= 0 &&
           face < kFaceCount &&
           FillBox(*this, *function, {-1.0f, -1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, face,
                   L"Unable to map texture for writing in AMappableRaster.FillCube().");
}

} // namespace Vyr::Devices
