// The effects that the effect cache builds by name: those of this area, and the stock materials of the
// material families above it.

#include "effects/builtin/StockEffects.h"

#include "vyr/effects/builtin/DepthMapEffect.h"
#include "vyr/effects/builtin/GoochEffect.h"
#include "vyr/effects/builtin/GradientEffect.h"
#include "vyr/effects/builtin/HatchEffect.h"
#include "vyr/effects/builtin/LayeredEffect.h"
#include "vyr/effects/builtin/LineEffect.h"
#include "vyr/effects/builtin/MipmapGenerationEffect.h"
#include "vyr/effects/builtin/SilhouetteEffect.h"
#include "vyr/effects/builtin/SolidEffect.h"
#include "vyr/effects/builtin/StyledLineEffects.h"
#include "vyr/effects/builtin/SymbolSetEffect.h"
#include "vyr/effects/builtin/ZebraEffect.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MultiDrawMaterialEffects.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/materials/VoxelizeEffect.h"

namespace Vyr::Devices {

namespace {

// Gives every effect class the same function signature, so that one table can hold them all. The
// options become constructor arguments after the device: Build<SolidEffect, false> makes a
// SolidEffect that does not output depth.
template <class Effect, auto... kOptions>
IRenderEffect* Build(AVirtualDevice& device) {
    return new Effect(device, kOptions...);
}

// The name is a view of a string literal, which lives as long as the program, so an entry owns
// nothing.
struct StockEffect {
    std::wstring_view name;
    IRenderEffect* (*build)(AVirtualDevice& device);
};

// Names have to be unique, since the search stops at the first match. The two BasicMaterial
// entries build the same class and differ only in the flag. Both of them and UberAdvancedMaterial
// are also listed in kMaterialEffects, so a change to how they are built concerns both tables.
constexpr StockEffect kStockEffects[] = {
    {L"Stock_Solid", Build<SolidEffect, false>},
    {L"Stock_DepthMap", Build<DepthMapEffect>},
    {L"Stock_Zebra", Build<ZebraEffect>},
    {L"Stock_Gooch", Build<GoochEffect>},
    {L"Stock_Layered", Build<LayeredEffect>},
    {L"Stock_Gradient", Build<GradientEffect>},
    {L"Stock_Silhouette", Build<SilhouetteEffect>},
    {L"Stock_MipmapGenerationEffect", Build<MipmapGenerationEffect>},
    {L"Stock_SymbolSet", Build<SymbolSetDrawOrderEffect>},
    {L"Stock_Line", Build<LineEffect>},
    {L"Stock_SolidLineSegment", Build<SolidLineSegmentEffect>},
    {L"Stock_SolidPolyline", Build<SolidPolylineEffect>},
    {L"Stock_PatternedLineSegment", Build<PatternedLineSegmentEffect>},
    {L"Stock_PatternedPolyline", Build<PatternedPolylineEffect>},
    {L"Stock_BasicMaterial", Build<BasicMaterialEffect, false>},
    {L"Stock_BasicMaterialExtraLights", Build<BasicMaterialEffect, true>},
    {L"Stock_MultiDrawBasicMaterial", Build<MultiDrawBasicMaterialEffect>},
    {L"Stock_MultiDrawSorbelMaterial", Build<MultiDrawSorbelMaterialEffect>},
    {L"Stock_Hatch", Build<HatchEffect>},
    {L"Stock_Voxelize", Build<VoxelizeEffect>},
    {L"Stock_UberAdvancedMaterial", Build<UberAdvancedMaterialEffect>},
};

} // namespace

// Goes through the table in order and compares whole names, case included: "stock_solid" finds
// nothing. Each call that finds a name constructs another effect, so sharing one is up to the
// caller.
IRenderEffect* NewStockEffect(UString* name, AVirtualDevice& device) {
    for (const StockEffect& effect : kStockEffects) {
        if (effect.name == ViewOf(name)) {
            return effect.build(device);
        }
    }
    // An unknown name is an ordinary outcome, which lets the caller look elsewhere.
    return nullptr;
}

} // namespace Vyr::Devices
