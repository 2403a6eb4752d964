#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/math/Vector.h"

namespace Vyr::Devices {

/// The shape of a marker. The library gives no kind a meaning, so a host may use any number.
enum class EMarkerType : int { Default = 27 };

/// A marker's kind, place and colour, for a host's own drawing code: the library neither draws nor picks it.
class VYR_DEVICES_API AMarker : public IClone {
public:
    /// White, at the origin.
    AMarker() = default;
    AMarker(EMarkerType type, vec3<float> position, const vec4<float>& color)
        : mType(type), mColor(color), mPosition(position) {}
    AMarker(EMarkerType type, vec2<float> position, const vec4<float>& color)
        : AMarker(type, position.x, position.y, 0, color) {}
    AMarker(EMarkerType type, float x, float y, float z, const vec4<float>& color)
        : AMarker(type, vec3<float>(x, y, z), color) {}

    AMarker* Clone() const override;

    virtual void Set(EMarkerType type, vec3<float> position, const vec4<float>& color);

    virtual EMarkerType Type() const { return mType; }
    virtual void Type(EMarkerType type) { mType = type; }
    virtual vec3<float> Position() const { return mPosition; }
    virtual void Position(vec3<float> position) { mPosition = position; }
    virtual float X() const { return mPosition.x; }
    virtual void X(float x) { mPosition.x = x; }
    virtual float Y() const { return mPosition.y; }
    virtual void Y(float y) { mPosition.y = y; }
    virtual float Z() const { return mPosition.z; }
    virtual void Z(float z) { mPosition.z = z; }
    virtual vec4<float> Color() const { return mColor; }
    virtual void Color(const vec4<float>& color) { mColor = color; }

private:
    EMarkerType mType = EMarkerType::Default;
    vec4<float> mColor{1, 1, 1, 1};
    vec3<float> mPosition{0, 0, 0};
};

} // namespace Vyr::Devices
