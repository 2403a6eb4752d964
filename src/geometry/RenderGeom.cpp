#include "vyr/draw/RenderGeom.h"

namespace Vyr::Devices {

namespace {

/// Whether the same elements can be read either way. A type that carries flags is left alone.
bool CanReinterpret(EPrimitiveType from, EPrimitiveType to) {
    const auto isPair = [&](EPrimitiveType list, EPrimitiveType patches) {
        return (from == list && to == patches) || (from == patches && to == list);
    };
    return to == PatchList(1) || isPair(EPrimitiveType::LineList, PatchList(2)) ||
           isPair(EPrimitiveType::TriangleList, PatchList(3));
}

} // namespace

void IRenderGeom::GetTextureDomain(vec3<float>& minimum, vec3<float>& maximum) const {
    minimum = vec3<float>(0);
    maximum = vec3<float>(1);
}

bool IRenderGeom::ConvertPrimitiveType(EPrimitiveType target) {
    if (!CanReinterpret(PrimitiveType(), target)) {
        return false;
    }
    // A geometry that is made of others may refuse the type.
    PrimitiveType(target);
    return PrimitiveType() == target;
}

bool IRenderGeom::CanConsolidatePrimitiveType() const {
    const EPrimitiveType topology = Topology(PrimitiveType());
    return (topology >= EPrimitiveType::PointList && topology <= EPrimitiveType::TriangleStrip) ||
           topology == PatchList(3);
}

bool IRenderGeom::SelectTest(ADrawContext&, const SelectionContext&, NodeState&, const ADevMatrix*,
                             const ALocale*, IRenderItem*, IIntersectionList*) {
    return false;
}

} // namespace Vyr::Devices
