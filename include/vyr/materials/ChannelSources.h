#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/math/Vector.h"

namespace Vyr::Devices {

class TextureInstance;

/// Where a material's colour channel takes its value from. A plain value: it owns nothing it points to.
class ColorSource {
public:
    enum SourceEnum : std::int32_t {
        SourceLiteral = 0,
        SourceExtra = 1,  ///< The draw's extra colour.
        SourceVertex = 2, ///< The vertex colour.
        SourceMap = 3,
        SourceFragment = 4,
    };

    /// A white literal.
    ColorSource() = default;
    /// Only the extra and the vertex colour take: anything else leaves a white literal.
    explicit ColorSource(SourceEnum source) {
        if (source == SourceExtra || source == SourceVertex) {
            mSource = source;
        }
    }
    explicit ColorSource(const vec3<float>& literal) : mLiteral(literal) {}
    /// A null map leaves a white literal.
    explicit ColorSource(TextureInstance* map) {
        if (map) {
            mSource = SourceMap, mMap = map;
        }
    }

    SourceEnum Source() const { return mSource; }
    /// The stored colour, whatever the kind.
    const vec3<float>& Literal() const { return mLiteral; }
    /// Null unless the kind is a map.
    TextureInstance* Map() const { return mSource == SourceMap ? mMap : nullptr; }

    friend bool operator==(const ColorSource&, const ColorSource&) = default;

private:
    SourceEnum mSource = SourceLiteral;
    vec3<float> mLiteral{1, 1, 1};
    TextureInstance* mMap = nullptr;
};

/// Where a material's scalar channel takes its value from. A plain value: it owns nothing it points to.
class FloatSource {
public:
    enum SourceEnum : std::int32_t {
        SourceLiteral = 0,
        SourceVertex = 1, ///< The alpha of the vertex colour.
        SourceMap = 2,
        SourceFragment = 3,
    };

    /// A literal 0.
    FloatSource() = default;
    explicit FloatSource(float literal) : mLiteral(literal) {}
    /// A null map leaves a literal 0.
    explicit FloatSource(TextureInstance* map) {
        if (map) {
            mSource = SourceMap, mMap = map;
        }
    }

    SourceEnum Source() const { return mSource; }
    float Literal() const { return mLiteral; }
    /// Null unless the kind is a map.
    TextureInstance* Map() const { return mSource == SourceMap ? mMap : nullptr; }

    friend bool operator==(const FloatSource&, const FloatSource&) = default;

private:
    SourceEnum mSource = SourceLiteral;
    float mLiteral = 0;
    TextureInstance* mMap = nullptr;
};

} // namespace Vyr::Devices
