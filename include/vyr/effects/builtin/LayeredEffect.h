#pragma once

#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/OITMode.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/states/StateSetter.h"
#include "vyr/textures/Target.h"

#include <array>

namespace Vyr::Devices {

/// Depth peeling draws colour into one target and depth into a second.
using PeelingTargets = std::array<AutoPtr<ATarget>, 2>;

/// A stack of effect instances that are drawn onto one surface: the first as it is, each later one blended
/// over it. The depth test lets equal depths pass meanwhile.
class VYR_DEVICES_API LayeredEffectInstance : public EffectInstance,
                                              public NetObjectCountImpl<LayeredEffectInstance> {
public:
    VYR_OBJECT(LayeredEffectInstance, EffectInstance, L"LayeredEffectInstance")

    LayeredEffectInstance(IRenderEffect& effect, unsigned id) : EffectInstance(effect, id) {}

    /// @name The layers
    /// Each is held; null is ignored. An entry that was emptied through `Values` is skipped in every use.
    /// @{
    void AddLayer(EffectInstance* layer);
    void InsertLayer(int index, EffectInstance* layer);
    void RemoveLayerAt(int index);
    /// Removes its first occurrence; false when there is none.
    bool RemoveLayer(EffectInstance* layer);
    void ClearLayers();
    /// -1 when it is no layer.
    int IndexOfLayer(EffectInstance* layer) const { return Layers().IndexOf(layer); }
    bool Contains(EffectInstance* layer) const { return IndexOfLayer(layer) >= 0; }
    /// The index is not checked.
    EffectInstance* Layer(int index) const { return Layers()[index]; }
    /// @}

    /// Draws the context's geometry with each layer, which may be layered itself or have levels of detail,
    /// and leaves the last one the context's active instance. States and targets are put back.
    ///
    /// A decal is drawn in two calls, each of which advances its `VoxelConeTracingStage`: the first layer in
    /// the voxelization stage, the others in the next. Between the two, depth peeling has only its first
    /// target bound.
    void Draw(ADrawContext& context);
    /// Calls `Draw`, which is not `const`: a decal counts its draws.
    bool DrawOwnRounds(ADrawContext& context) const override {
        const_cast<LayeredEffectInstance*>(this)->Draw(context);
        return true;
    }

    /// Has the passes and the textures of the layers counted again; for when a layer has changed.
    virtual void InvalidateLayerMaps() = 0;

protected:
    const EffectInstanceArray& Layers() const;

private:
    bool DrawsLayer(int index) const;
    void AdvanceStage();
    PeelingTargets TargetsToRestore(const ADrawContext& context);

    PeelingTargets mDecalTargets; ///< Only between a decal's two draws.
};

/// "Stock_Layered": makes `LayeredEffectInstance`s, and has no shader of its own.
///
/// The standard draw calls such an instance's `Draw`. Driven like any other effect, this one lays the passes
/// of the layers end to end and blends from the second pass on; layers that are themselves layered or have
/// levels of detail then have no passes. The caller keeps the instance and its layers alive while drawing.
class VYR_DEVICES_API LayeredEffect : public ARenderEffect, public NetObjectCountImpl<LayeredEffect> {
public:
    // Hosts know the effect by this identifier, odd as it looks.
    VYR_OBJECT(LayeredEffect, ARenderEffect, L"Vyr.Devices.LayeredEffectInstance")

    explicit LayeredEffect(AVirtualDevice& device);
    LayeredEffect(const LayeredEffect& other);
    LayeredEffect& operator=(const LayeredEffect& other);
    ~LayeredEffect() override;

    IRenderEffect* CloneEffect(AVirtualDevice& device) override;
    EffectInstance* NewInstance() override;
    /// Has the fields of every layer, each in the widest type that a layer asks for.
    AVertexFormat& RequiredVertexFormat(const EffectInstance* instance, ShaderStageSet* stages) override;

    void Activate(ADrawContext& context, bool nested) override;
    void Update(ADrawContext& context, const EffectInstance& instance) override;
    int GetPassCount(ADrawContext& context) const override;
    void ActivatePass(ADrawContext& context, int pass) override;
    void PassesFinished(ADrawContext& context) override;
    void Terminate() override;

private:
    class LayeredEffectInstanceImp;

    /// How much of the layers' states is bound.
    enum class ECommitted { Nothing, Depth, DepthAndBlend };

    /// One drawing sequence, from `Activate` to `Terminate`.
    struct Sequence {
        const LayeredEffectInstanceImp* instance = nullptr; ///< Of the last update; not held.
        const EffectInstance* nested = nullptr;             ///< The layer whose effect is active; not held.
        bool nestedChanged = true;                          ///< It has to be applied before its next pass.
        int lastLayer = -1;
        ECommitted committed = ECommitted::Nothing;
        StateSetter depthSetter;
        StateSetter blendSetter;
        EOITMode blendMode{}; ///< What the states that the blend setter keeps were made for.
        PeelingTargets peelingTargets;
    };

    void RebuildPassMap(ADrawContext& context, const LayeredEffectInstanceImp& instance);
    void activateNested(const EffectInstance* layer, ADrawContext& context);
    void DropNestedOverrides(ADrawContext& context);
    void BeginFirstPass(ADrawContext& context);
    void BeginLaterPasses(ADrawContext& context);
    void RestoreStates();

    AutoPtr<AVertexFormat> mVertexFormat;
    Sequence mSequence;
};

} // namespace Vyr::Devices
