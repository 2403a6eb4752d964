/*
 * Describes what a light emits from, as a small hierarchy in which each concrete class fixes one
 * light type and holds its own sizes. A light calls `SetValues` with its record and a scale. The
 * area shapes here share one version of it in their base and differ only in `LightType` and
 * `Dimensions`, which the base declares for them to supply. Sizes are kept unscaled in the shape,
 * and the scale is passed in with each call. Cloning an area shape makes a new one with the same
 * sizes but no geometry, whereas assignment carries the geometry over.
 */
#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/lights/LightDesc.h"
#include "vyr/lights/LightTypes.h"

namespace Vyr::Devices {

/// What a photometric light emits from: a point, or an area of some shape. A shape writes its light type and
/// its dimensions, scaled, into the light's record.
class VYR_DEVICES_API ALightShape : public ARefCounted,
                                    public IClone,
                                    public NetObjectCountImpl<ALightShape> {
public:
    VYR_OBJECT(ALightShape, ARefCounted, L"ALightShape")

    virtual ELightType LightType() const = 0;
    // Goes through the virtual type, so it holds for whichever class answers `Point`, not just for
    // `PointLightShape`.
    bool IsPointLight() const { return LightType() == ELightType::Point; }

    /// Writes the type, the geometry if any, and the dimensions times `scale`.
    virtual void SetValues(SLightDesc& description, float scale) const = 0;
};

// A shape without extent: it holds no sizes and no geometry, so the implicit copy behind `Clone`
// is enough.
class VYR_DEVICES_API PointLightShape : public ALightShape, public NetObjectCountImpl<PointLightShape> {
public:
    VYR_OBJECT(PointLightShape, ALightShape, L"PointLightShape")

    PointLightShape* Clone() const override { return new PointLightShape(*this); }
    ELightType LightType() const override { return ELightType::Point; }
    void SetValues(SLightDesc& description, float scale) const override;
};

/// A shape with an extent, and optionally the geometry that shows it.
class VYR_DEVICES_API AAreaLightShape : public ALightShape, public NetObjectCountImpl<AAreaLightShape> {
public:
    VYR_OBJECT(AAreaLightShape, ALightShape, L"AAreaLightShape")

    AAreaLightShape() = default;
    /// Shares the geometry.
    AAreaLightShape(const AAreaLightShape& other) = default;
    // Takes over the geometry pointer and the visible flag. The concrete shapes' defaulted
    // assignments run through here, so `a = b` leaves both sharing one geometry, unlike `Clone`.
    AAreaLightShape& operator=(const AAreaLightShape& other) = default;

    // Handed out bare: the shape's own hold keeps it alive, so a caller that needs it beyond the
    // next change of geometry, or beyond the shape, must hold it too.
    Objects::IWorld* ShapeGeometry() const { return mGeometry; }
    // Holds the new geometry and lets go of the old; null leaves the shape with none. The visible
    // flag is not touched.
    void ShapeGeometry(Objects::IWorld* geometry) { mGeometry = geometry; }
    bool Visible() const { return mVisible; }
    void Visible(bool on) { mVisible = on; }

    // None of the concrete shapes below overrides this, so a change here reaches all of them.
    void SetValues(SLightDesc& description, float scale) const override;

protected:
    /// Builds nothing: the shapes carry the geometry that they are given.
    virtual bool GenerateShape() { return true; }
    /// The components of `ShapeProps` that the shape writes, x and then y; those past `count` stay as they
    /// were.
    struct Extent {
        float x = 0;
        float y = 0;
        int count = 1;
    };
    // Answers the stored sizes without the scale, which it isn't given; an override that scaled
    // them itself would have the scale applied twice.
    virtual Extent Dimensions() const = 0;

private:
    AutoPtr<Objects::IWorld, Atomic> mGeometry;
    // Clones start at false again whatever the source had, since their copy constructors
    // default-construct this base.
    bool mVisible = false;
};

// clang-format off
/// What each concrete area shape says of itself: its type, and a clone with its dimensions only.
#define VYR_AREA_LIGHT_SHAPE(Class, Type)                                                              \
    VYR_OBJECT(Class, AAreaLightShape, L###Class)                                                      \
    Class* Clone() const override { return new Class(*this); }                                         \
    ELightType LightType() const override { return ELightType::Type; }
// clang-format on

class VYR_DEVICES_API LineLightShape : public AAreaLightShape, public NetObjectCountImpl<LineLightShape> {
public:
    VYR_AREA_LIGHT_SHAPE(LineLightShape, Line)

    explicit LineLightShape(float length = 1) : mLength(length) {}
    /// Without the geometry.
    LineLightShape(const LineLightShape& other)
        : AAreaLightShape(), NetObjectCountImpl<LineLightShape>(), mLength(other.mLength) {}
    LineLightShape& operator=(const LineLightShape& other) = default;
    float Length() const { return mLength; }
    // Changes the stored size only. With a length of 2 and a scale of 3 the record gets 6, while
    // `Length` still answers 2.
    void Length(float length) { mLength = length; }

protected:
    // The count of 1 keeps the 0 from being written as y.
    Extent Dimensions() const override { return {mLength, 0, 1}; }

private:
    float mLength;
};

/// Declares a round shape of one radius, whose copy has no geometry.
#define VYR_ROUND_LIGHT_SHAPE(Class, Type)                                                   \
    class VYR_DEVICES_API Class : public AAreaLightShape, public NetObjectCountImpl<Class> { \
    public:                                                                                  \
        VYR_AREA_LIGHT_SHAPE(Class, Type)                                                    \
        explicit Class(float radius = 1) : mRadius(radius) {}                                \
        Class(const Class& other)                                                            \
            : AAreaLightShape(), NetObjectCountImpl<Class>(), mRadius(other.mRadius) {}      \
        Class& operator=(const Class& other) = default;                                      \
        float Radius() const {                                                               \
            return mRadius;                                                                  \
        }                                                                                    \
        void Radius(float radius) {                                                          \
            mRadius = radius;                                                                \
        }                                                                                    \
                                                                                             \
    protected:                                                                               \
        Extent Dimensions() const override {                                                 \
            return {mRadius, 0, 1};                                                          \
        }                                                                                    \
                                                                                             \
    private:                                                                                 \
        float mRadius;                                                                       \
    };

// The three differ only in name and light type. Each gives its radius, not its diameter, as x: a
// radius of 2 at scale 3 is written as 6. The macro ends the class itself, so no semicolon
// follows.
VYR_ROUND_LIGHT_SHAPE(CircleLightShape, Circle)
VYR_ROUND_LIGHT_SHAPE(DiscLightShape, Disc)
VYR_ROUND_LIGHT_SHAPE(SphereLightShape, Sphere)

class VYR_DEVICES_API RectLightShape : public AAreaLightShape, public NetObjectCountImpl<RectLightShape> {
public:
    VYR_AREA_LIGHT_SHAPE(RectLightShape, Rect)

    explicit RectLightShape(float width = 1, float length = 1) : mWidth(width), mLength(length) {}
    // The base is named with empty parentheses on purpose: passing `other` to it would make clones
    // share the geometry.
    RectLightShape(const RectLightShape& other)
        : AAreaLightShape(),
          NetObjectCountImpl<RectLightShape>(),
          mWidth(other.mWidth),
          mLength(other.mLength) {}
    RectLightShape& operator=(const RectLightShape& other) = default;
    float Width() const { return mWidth; }
    void Width(float width) { mWidth = width; }
    float Length() const { return mLength; }
    void Length(float length) { mLength = length; }

protected:
    // Width is x and length is y, so a length lands in a different component here than it does for
    // a line.
    Extent Dimensions() const override { return {mWidth, mLength, 2}; }

private:
    float mWidth;
    float mLength;
};

// The constructor takes the radius first but the record takes the height first; only `Dimensions`
// swaps them. A radius of 0.5 and a height of 3 give an extent of x = 3, y = 0.5.
class VYR_DEVICES_API CylinderLightShape : public AAreaLightShape,
                                           public NetObjectCountImpl<CylinderLightShape> {
public:
    VYR_AREA_LIGHT_SHAPE(CylinderLightShape, Cylinder)

    explicit CylinderLightShape(float radius = 1, float height = 1) : mRadius(radius), mHeight(height) {}
    CylinderLightShape(const CylinderLightShape& other)
        : AAreaLightShape(),
          NetObjectCountImpl<CylinderLightShape>(),
          mRadius(other.mRadius),
          mHeight(other.mHeight) {}
    CylinderLightShape& operator=(const CylinderLightShape& other) = default;
    float Radius() const { return mRadius; }
    void Radius(float radius) { mRadius = radius; }
    float Height() const { return mHeight; }
    void Height(float height) { mHeight = height; }

protected:
    // The height comes first in the record.
    Extent Dimensions() const override { return {mHeight, mRadius, 2}; }

private:
    float mRadius;
    float mHeight;
};

} // namespace Vyr::Devices
