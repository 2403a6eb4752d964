#pragma once

// Compares a region with a brute-force model of it. Rounding may decide either way at the very boundary, so
// the model is asked twice: whatever it selects when slightly shrunken must be hit, and nothing may be hit
// that it misses when slightly grown.

#include "PickFixture.h"

#include <functional>

namespace Vyr::Test {

/// The one, two or three corners of a vertex, an edge or a triangle, in the unscaled scene.
using Corners = std::vector<vec3<double>>;

enum class EBand { Shrunken, Grown };

class RegionModel {
public:
    virtual ~RegionModel() = default;
    virtual bool Touches(const Corners& element, EBand band) const = 0;
    virtual bool Contains(const Corners& element, EBand band) const = 0;
    /// A point or a ray, which collects nothing for `ESelectionType::Inside`.
    virtual bool IsProbe() const { return false; }
};

/// A scene of small and large meshes of every topology, indexed and not. Most lie within 1.5 of the origin;
/// the largest reach out to about 8.
class BandTest : public PickTest {
protected:
    /// Sets up the camera or the region's world matrix for the scene scaled about the origin.
    using RegionAtScale = std::function<Devices::ISelectionRegion&(float scale)>;

    BandTest();

    /// Picks as a host does, node by node, at every level and at the scales 0.001, 1 and 1000.
    void ExpectAgreement(const RegionModel& model, Devices::ESelectionType type,
                         const RegionAtScale& regionAt);

private:
    struct Shape {
        Objects::EPrimitiveType type;
        Points points;
        Indices indices;
    };

    std::vector<Shape> mShapes;
};

} // namespace Vyr::Test
