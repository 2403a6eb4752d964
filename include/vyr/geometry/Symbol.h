#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/List.h"
#include "vyr/objects/math/Vector.h"

namespace Vyr::Devices {

/// One small image of a symbol set: a chart of the set's catalogue, tinted and anchored at a point.
class VYR_DEVICES_API ASymbol : public IClone, public NetObjectCountImpl<ASymbol> {
public:
    VYR_COUNTED(ASymbol)

    static constexpr vec4<float> kDefaultColor{1, 1, 1, 1};
    static constexpr vec2<float> kDefaultSize{0, 0};
    static constexpr vec3<float> kDefaultNormal{0, 1, 0};

    ASymbol() = default;
    ASymbol(int id, const vec3<float>& position, const vec4<float>& color = kDefaultColor,
            const vec2<float>& size = kDefaultSize, const vec3<float>& normal = kDefaultNormal)
        : mSymbolID(id), mPosition(position), mColor(color), mSize(size), mNormal(normal) {}

    ASymbol* Clone() const override;

    /// A null field gets its default.
    virtual void Set(int id, const vec3<float>& position, const vec4<float>* color, const vec2<float>* size,
                     const vec3<float>* normal);

    /// The index of the symbol's chart in the catalogue's atlas.
    int SymbolID() const { return mSymbolID; }
    void SymbolID(int id) { mSymbolID = id; }

    /// In model space.
    vec3<float>& Position() { return mPosition; }
    const vec3<float>& Position() const { return mPosition; }
    void Position(const vec3<float>& position) { mPosition = position; }

    vec4<float>& Color() { return mColor; }
    const vec4<float>& Color() const { return mColor; }
    void Color(const vec4<float>& color) { mColor = color; }

    /// @name Kept for the host; neither enters the set's vertices
    /// @{
    vec2<float>& Size() { return mSize; }
    const vec2<float>& Size() const { return mSize; }
    void Size(const vec2<float>& size) { mSize = size; }

    vec3<float>& Normal() { return mNormal; }
    const vec3<float>& Normal() const { return mNormal; }
    void Normal(const vec3<float>& normal) { mNormal = normal; }
    /// @}

    /// Compares everything but the id.
    bool operator==(const ASymbol& other) const;

private:
    int mSymbolID = 0;
    vec3<float> mPosition{0, 0, 0};
    vec4<float> mColor = kDefaultColor;
    vec2<float> mSize = kDefaultSize;
    vec3<float> mNormal = kDefaultNormal;
};

/// Holds symbols by value.
class VYR_DEVICES_API SymbolList : public _ArrayList<ASymbol, NoLifetime> {
public:
    using _ArrayList::_ArrayList;
};

} // namespace Vyr::Devices
