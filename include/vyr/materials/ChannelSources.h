#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/AutoPtr.h"
#include "vyr/objects/ObjectCount.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Devices {

class AFragment;

/// Where a material's colour channel takes its value from. A value that holds a reference on its map, so that
/// the host may let go of the map before the material is converted; the fragment is not owned.
class ColorSource {
public:
    enum SourceEnum : std::int32_t {
        SourceLiteral = 0,
        SourceExtra = 1,  ///< The draw's extra colour.
        SourceVertex = 2, ///< The vertex colour.
        SourceMap = 3,
        SourceFragment = 4, ///< Output 0 of a shade fragment.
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
    explicit ColorSource(TextureInstance* map) { Map(map); }
    /// A null fragment leaves a white literal. The key names the fragment's configuration in effect keys.
    ColorSource(AFragment* fragment, UString* fragmentKey) { Fragment(fragment, fragmentKey); }

    SourceEnum Source() const { return mSource; }
    /// Takes only the extra and the vertex colour, which reset the literal to white and drop the map.
    void Source(SourceEnum source) {
        if (source == SourceExtra || source == SourceVertex) {
            mSource = source;
            mLiteral = {1, 1, 1};
            mMap = nullptr;
        }
    }

    /// The stored colour, whatever the kind.
    const vec3<float>& Literal() const { return mLiteral; }
    /// Makes the value a literal; the map and fragment stay stored.
    void Literal(const vec3<float>& literal) {
        mSource = SourceLiteral;
        mLiteral = literal;
    }

    /// Null unless the kind is a map.
    TextureInstance* Map() const { return mSource == SourceMap ? mMap.Get() : nullptr; }
    /// A null map is ignored.
    void Map(TextureInstance* map) {
        if (map) {
            mSource = SourceMap;
            mMap = map;
        }
    }

    /// Null unless the kind is a fragment.
    AFragment* Fragment() const { return mSource == SourceFragment ? mFragment : nullptr; }
    /// Null unless the kind is a fragment.
    UString* FragmentKey() const { return mSource == SourceFragment ? mFragmentKey : nullptr; }
    /// A null fragment is ignored.
    void Fragment(AFragment* fragment, UString* fragmentKey) {
        if (fragment) {
            mSource = SourceFragment;
            mFragment = fragment;
            mFragmentKey = fragmentKey;
        }
    }

    /// A literal whose components all lie in [0, 1]; every other kind counts as normalised.
    bool HasNormalizedColor() const {
        if (mSource != SourceLiteral) {
            return true;
        }
        const auto inUnit = [](float c) { return 0.0f <= c && c <= 1.0f; };
        return inUnit(mLiteral.x) && inUnit(mLiteral.y) && inUnit(mLiteral.z);
    }

    /// The kind, the literal and the stored map, whatever the kind; the fragment and its key take no part.
    friend bool operator==(const ColorSource& a, const ColorSource& b) {
        return a.mSource == b.mSource && a.mLiteral.x == b.mLiteral.x && a.mLiteral.y == b.mLiteral.y &&
               a.mLiteral.z == b.mLiteral.z && a.mMap.Get() == b.mMap.Get();
    }

private:
    SourceEnum mSource = SourceLiteral;
    vec3<float> mLiteral{1, 1, 1};
    AutoPtr<TextureInstance> mMap;
    AFragment* mFragment = nullptr;
    UString* mFragmentKey = nullptr;
};

/// Where a material's scalar channel takes its value from. A value that holds a reference on its map; the
/// fragment is not owned.
class FloatSource {
public:
    enum SourceEnum : std::int32_t {
        SourceLiteral = 0,
        SourceVertex = 1, ///< The alpha of the vertex colour.
        SourceMap = 2,
        SourceFragment = 3, ///< Output 0 of a shade fragment.
    };

    /// A literal 0.
    FloatSource() = default;
    /// Only the vertex alpha takes: anything else leaves a literal 0.
    explicit FloatSource(SourceEnum source) { Source(source); }
    explicit FloatSource(float literal) : mLiteral(literal) {}
    /// A null map leaves a literal 0.
    explicit FloatSource(TextureInstance* map) { Map(map); }
    /// A null fragment leaves a literal 0. The key names the fragment's configuration in effect keys.
    FloatSource(AFragment* fragment, UString* fragmentKey) { Fragment(fragment, fragmentKey); }

    SourceEnum Source() const { return mSource; }
    /// Takes only the vertex alpha, and changes nothing else.
    void Source(SourceEnum source) {
        if (source == SourceVertex) {
            mSource = source;
        }
    }

    /// The stored value, whatever the kind.
    float Literal() const { return mLiteral; }
    /// Makes the value a literal; the map and fragment stay stored.
    void Literal(float literal) {
        mSource = SourceLiteral;
        mLiteral = literal;
    }

    /// Null unless the kind is a map.
    TextureInstance* Map() const { return mSource == SourceMap ? mMap.Get() : nullptr; }
    /// A null map is ignored.
    void Map(TextureInstance* map) {
        if (map) {
            mSource = SourceMap;
            mMap = map;
        }
    }

    /// Null unless the kind is a fragment.
    AFragment* Fragment() const { return mSource == SourceFragment ? mFragment : nullptr; }
    /// Null unless the kind is a fragment.
    UString* FragmentKey() const { return mSource == SourceFragment ? mFragmentKey : nullptr; }
    /// A null fragment is ignored.
    void Fragment(AFragment* fragment, UString* fragmentKey) {
        if (fragment) {
            mSource = SourceFragment;
            mFragment = fragment;
            mFragmentKey = fragmentKey;
        }
    }

    /// A literal within [range.x, range.y]; every other kind counts as within.
    bool HasNormalizedValue(const vec2<float>& range) const {
        return mSource != SourceLiteral || (range.x <= mLiteral && mLiteral <= range.y);
    }
    /// A literal other than 0; every other kind counts as non-zero.
    bool HasNonZeroValue() const { return mSource != SourceLiteral || mLiteral != 0.0f; }
    /// A literal above `value`; every other kind counts as above.
    bool IsGreaterThanValue(float value) const { return mSource != SourceLiteral || mLiteral > value; }

    /// The kind, the literal and the stored map, whatever the kind; the fragment and its key take no part.
    friend bool operator==(const FloatSource& a, const FloatSource& b) {
        return a.mSource == b.mSource && a.mLiteral == b.mLiteral && a.mMap.Get() == b.mMap.Get();
    }

private:
    SourceEnum mSource = SourceLiteral;
    float mLiteral = 0;
    AutoPtr<TextureInstance> mMap;
    AFragment* mFragment = nullptr;
    UString* mFragmentKey = nullptr;
};

/// A bump (height) or normal map with its scale. Not owned by itself: the material holding it deletes it. It
/// holds a reference on its texture.
class BumpMap : public NetObjectCountImpl<BumpMap> {
public:
    explicit BumpMap(TextureInstance* texture) : mTexture(texture) {}
    BumpMap(const BumpMap&) = default;
    BumpMap(BumpMap&& other) noexcept : BumpMap(static_cast<const BumpMap&>(other)) {}
    BumpMap& operator=(const BumpMap&) = default;
    BumpMap& operator=(BumpMap&& other) noexcept { return *this = static_cast<const BumpMap&>(other); }
    ~BumpMap() = default;

    TextureInstance* Texture() const { return mTexture.Get(); }

    /// True when the texture holds normals rather than heights.
    bool IsNormalMap() const { return mIsNormalMap; }
    void IsNormalMap(bool isNormalMap) { mIsNormalMap = isNormalMap; }

    const vec2<float>& Scale() const { return mScale; }
    /// A scale that is not finite is refused with a warning, and the old one kept.
    VYR_DEVICES_API void Scale(const vec2<float>& scale);

private:
    AutoPtr<TextureInstance> mTexture;
    bool mIsNormalMap = false;
    vec2<float> mScale{1, 1};
};

} // namespace Vyr::Devices
