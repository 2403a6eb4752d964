#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/List.h"
#include "vyr/objects/math/Matrix.h"

namespace Vyr::Devices {
class ADrawContext;
class ASimpleTexture;
class AVirtualDevice;
class RenderItem;
} // namespace Vyr::Devices

namespace Vyr::Utilities {

/// The view for which a polyline item's screen-space distances were last computed.
class VYR_DEVICES_API WVPMatrixAttachment : public IDelete, public HeapOperators {
public:
    static UString* AttachmentName() { return VYR_NAME(L"WVPMatrix"); }

    /// The device-dependent world-view-projection matrix.
    float mMatrix[16] = {};
    /// In pixels.
    vec2<float> mViewportSize{0, 0};
};

/// Prepares lines for the effects that draw them wide and patterned.
///
/// A conversion answers a clone of the item, with no reference yet, whose mesh has one quad for each segment
/// of the item's simple mesh; or null, silently, when the mesh is not of a kind that it takes. The four
/// vertices of a quad differ only in their last field, the corner number from 0 to 3:
///
/// | Field     | Line segment | Polyline       | Polyline with distances     |
/// |-----------|--------------|----------------|-----------------------------|
/// | POSITION  | start        | previous point | previous point              |
/// | TEXCOORD0 | end          | start          | start                       |
/// | TEXCOORD1 | corner       | end            | end                         |
/// | TEXCOORD2 |              | next point     | next point                  |
/// | TEXCOORD3 |              | corner         | distances of start and end  |
/// | TEXCOORD4 |              |                | corner                      |
///
/// Distances run along the polyline in model space or, with `screenSpace`, in pixels. Those in pixels are
/// rewritten before each draw, so one thread at a time draws such an item; with `cacheMatrix` that is skipped
/// while the view stays the same.
class VYR_DEVICES_API NewLineStyleHelper {
public:
    NewLineStyleHelper() = delete;

    /// Makes a texture, one texel high, of the records of a line-pattern file, which is read again when the
    /// device is restored. The file is little-endian: a 32-bit count, a float that becomes `headerValue`, and
    /// that many records of four floats. False, silently and with `texture` empty, for a file that is
    /// missing, has no records or is too short, and when the device cannot make the texture.
    static bool CreateLinePatternTexture(Devices::AVirtualDevice* device, const wchar_t* path,
                                         AutoPtr<Devices::ASimpleTexture>& texture, float& headerValue);

    /// Takes line lists and line strips. Adjacency is not recognised: its elements count as points of the
    /// line.
    static Devices::RenderItem* ConvertToNewLineSegmentRenderItem(Devices::AVirtualDevice* device,
                                                                  Devices::RenderItem* item);

    /// Takes line strips of three or more points.
    static Devices::RenderItem* ConvertToNewPolylineRenderItem(Devices::AVirtualDevice* device,
                                                               Devices::RenderItem* item, bool withDistance,
                                                               bool screenSpace, bool cacheMatrix);

    /// Takes a line list. Successive segments that meet exactly, all in the one direction or all in the
    /// other, become polylines; the rest stay segments. An item that would be empty is null.
    static void AutoNewlineRenderItemConverter(Devices::AVirtualDevice* device, Devices::RenderItem* item,
                                               Devices::RenderItem*& segmentItem,
                                               Devices::RenderItem*& polylineItem, bool withDistance,
                                               bool screenSpace, bool cacheMatrix);

    /// Measures a converted polyline item in the pixels of the context's viewport. False when the item has no
    /// distances, they cannot be mapped, or there is no viewport.
    static bool FillPolylinesScreenSpaceLength(Devices::ADrawContext& context, Devices::RenderItem* item);

protected:
    /// The first record whose start (x) or end (y) is nearest to `t`; zeros without records.
    static vec4<float> GetNearestDashRange(const _ArrayList<vec4<float>>& records, float t);
    /// Between two points of three floats.
    static float Distance(const float* a, const float* b);

private:
    class Converter;
};

/// The draw method of polylines with screen-space distances: measures the active item and, if that succeeds,
/// draws it in the standard way.
VYR_DEVICES_API void DrawScreenSpacePolyline(Devices::ADrawContext& context);

} // namespace Vyr::Utilities
