#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/math/Matrix.h"

#include <array>
#include <span>

namespace Vyr::Devices {

class AVirtualDevice;

/// What a function is defined on, which decides the kind of texture it is baked into.
enum class ETextureFunctionType : int {
    Texture2D = 0,   ///< The texture plane.
    Texture3D = 1,   ///< Space: a volume texture if the domain has depth, else a slice.
    TextureCube = 2, ///< Directions.
};

/// Gives a colour (red, green, blue, alpha) for every point. The colours of a procedural texture are
/// functions themselves, so functions form trees whose leaves are mostly `ConstantTexture`s.
///
/// A run of evaluations lies between `StartEvaluation` and `EndEvaluation`. Within it any number of threads
/// may call `Evaluate`, and nobody may change the tree.
class VYR_DEVICES_API ATextureFunction : public ARefCounted, public NetObjectCountImpl<ATextureFunction> {
public:
    VYR_OBJECT(ATextureFunction, ARefCounted, L"ATextureFunction")

    ATextureFunction(UString* name, ETextureFunctionType type) : mName(name), mType(type) {}

    /// The kind of function, such as "Wood".
    UString* Name() const { return mName; }
    ETextureFunctionType Type() const { return mType; }

    /// Takes a point into the function's own space. Sub-textures get the point as it was.
    const mat4<float>& Transform() const { return mTransform; }
    void Transform(const mat4<float>& transform) { mTransform = transform; }

    /// Without repetition a tileable function is transparent black outside the unit square.
    virtual bool RepeatX() const { return mRepeatX; }
    virtual void RepeatX(bool repeat) { mRepeatX = repeat; }
    virtual bool RepeatY() const { return mRepeatY; }
    virtual void RepeatY(bool repeat) { mRepeatY = repeat; }

    /// Whether the function repeats with the unit square, which is then all that is baked of it.
    virtual bool IsTileable() const { return false; }

    virtual int SubTextureCount() const { return 0; }
    /// Null only for an index outside the count.
    virtual ATextureFunction* SubTextureFunction(int /*index*/) const { return nullptr; }

    virtual vec4<float> Evaluate(const vec3<float>& point) const = 0;
    /// The colours that `Evaluate` gives, for as many points as there are both points and colours. A function
    /// overrides it when neighbouring points share work.
    virtual void EvaluateMany(std::span<const vec3<float>> points, std::span<vec4<float>> colors) const;

    /// Prepares the whole tree, parents first, for filling a raster of that size.
    void StartEvaluation(const vec2<int>& size, AVirtualDevice& device);
    void EndEvaluation();

    /// Appends a text that is equal only for trees that give equal colours; false when there is none. An
    /// override writes its name and settings and then calls this for the transform and the sub-textures.
    virtual bool CreateKey(StringBuilder& key) const;

protected:
    virtual void StartEvaluationImp(const vec2<int>& /*size*/, AVirtualDevice& /*device*/) {}
    virtual void EndEvaluationImp() {}

    vec3<float> ToFunctionSpace(const vec3<float>& p) const { return (mTransform * vec4(p, 1.0f)).xyz(); }

    /// Whether a point of the function's plane lies beyond the unit square on an axis that does not repeat.
    bool IsClipped(const vec2<float>& uv) const;

private:
    UString* mName;
    ETextureFunctionType mType;
    mat4<float> mTransform;
    bool mRepeatX = true;
    bool mRepeatY = true;
};

/// One colour everywhere.
class VYR_DEVICES_API ConstantTexture : public ATextureFunction {
public:
    explicit ConstantTexture(const vec4<float>& color);

    vec4<float> Evaluate(const vec3<float>&) const override { return mColor; }
    void EvaluateMany(std::span<const vec3<float>> points, std::span<vec4<float>> colors) const override;
    bool CreateKey(StringBuilder& key) const override;

private:
    vec4<float> mColor;
};

/// Base of functions with colour slots, each of which always holds a function. Copies share those functions.
template <int kSlots>
class VYR_DEVICES_API ACompositeTexture : public ATextureFunction {
public:
    int SubTextureCount() const override { return kSlots; }
    ATextureFunction* SubTextureFunction(int index) const override {
        return index >= 0 && index < kSlots ? mSlots[index].Get() : nullptr;
    }

protected:
    ACompositeTexture(UString* name, ETextureFunctionType type, const std::array<vec4<float>, kSlots>& colors)
        : ATextureFunction(name, type) {
        for (int slot = 0; slot < kSlots; ++slot) {
            mSlots[slot] = new ConstantTexture(colors[slot]);
        }
    }

    /// Null leaves the slot as it is.
    void SetSlot(int slot, ATextureFunction* function) {
        if (function) {
            mSlots[slot] = function;
        }
    }

    vec4<float> SlotColor(int slot, const vec3<float>& point) const { return mSlots[slot]->Evaluate(point); }
    void SlotColors(int slot, std::span<const vec3<float>> points, std::span<vec4<float>> colors) const {
        mSlots[slot]->EvaluateMany(points, colors);
    }

private:
    AutoPtr<ATextureFunction, Atomic> mSlots[kSlots];
};

/// Base of functions that blend two colours by a factor. Unless a class says otherwise, the first is black
/// and the second white.
class VYR_DEVICES_API ATwoColorTexture : public ACompositeTexture<2> {
public:
    /// The colour at factor 0. Null changes nothing.
    void Color1(ATextureFunction* function) { SetSlot(0, function); }
    /// The colour at factor 1. Null changes nothing.
    void Color2(ATextureFunction* function) { SetSlot(1, function); }

protected:
    ATwoColorTexture(UString* name, ETextureFunctionType type, const vec4<float>& color1 = {0, 0, 0, 1},
                     const vec4<float>& color2 = {1, 1, 1, 1})
        : ACompositeTexture(name, type, {color1, color2}) {}

    /// Extrapolates for a factor outside [0, 1].
    vec4<float> Blend(const vec3<float>& point, float factor) const;
    /// At or beyond 0 and 1 evaluates one colour only.
    vec4<float> BlendClamped(const vec3<float>& point, float factor) const;
    /// Likewise for a factor that differs from 0 or 1 by too little to be seen.
    vec4<float> BlendSnapped(const vec3<float>& point, float factor) const;

    static constexpr float kSnapToColor1 = 0.0005f;
    static constexpr float kSnapToColor2 = 0.9995f;
};

} // namespace Vyr::Devices
