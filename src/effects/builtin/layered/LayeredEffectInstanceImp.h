#pragma once

#include "vyr/effects/builtin/LayeredEffect.h"

#include <vector>

namespace Vyr::Devices {

/// The index of the parameter "Layer Array".
inline constexpr int kLayerArray = 0;

/// The instance that the layered effect makes. It numbers the passes and the textures of all its layers.
class LayeredEffect::LayeredEffectInstanceImp : public LayeredEffectInstance {
public:
    /// One pass, or one texture.
    struct LayerMapEntry {
        int layer; ///< Counts empty entries too.
        int index; ///< Within the layer.
    };

    using LayeredEffectInstance::LayeredEffectInstance;
    using LayeredEffectInstance::Layers;

    /// Shares the layers.
    IClone* Clone() const override;
    std::uint64_t SizeInMemory(EMemoryScope scope) const override;
    using LayeredEffectInstance::IsTransparent;
    /// As the first layer is.
    bool IsTransparent(const ADrawContext& context, const vec4<float>* color) const override;

    /// Any number of threads may ask at once.
    /// @{
    int TextureCount() const override;
    TextureInstance* Texture(int texture) const override;
    /// @}
    void InvalidateLayerMaps() override;

    /// @name For the effect, which builds the pass map
    /// @{
    /// True once per scene and once after each change: the map has been emptied, to be filled again.
    bool ResetPassMapIfStale(std::int64_t sceneStamp) const;
    std::vector<LayerMapEntry>& PassMap() const { return mPassMap; }
    /// @}

private:
    static constexpr std::int64_t kStale = -1;

    /// These three need the lock.
    void MarkMapsStale() const;
    void CheckForChanges() const;
    const std::vector<LayerMapEntry>& TextureMap() const;

    mutable Threads::SpinMutex mLock;
    mutable std::vector<LayerMapEntry> mPassMap;
    mutable std::int64_t mPassStamp = kStale;
    mutable std::vector<LayerMapEntry> mTextureMap;
    mutable bool mTextureMapIsStale = true;
};

} // namespace Vyr::Devices
