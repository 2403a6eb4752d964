#include "effects/builtin/BuiltInProgram.h"
#include "materials/basic/BasicMaterialKeyLock.h"
#include "shaders/MultiDrawSorbelMaterialTexts.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MultiDrawMaterialEffects.h"

namespace Vyr::Devices {

namespace {

constexpr int kLightsPerPass = 8;

// As for the multi-draw basic material: one text, for Direct3D 11, and a key that never changes.
const BuiltInProgram& MultiDrawSorbelProgram() {
    static const BuiltInProgram program{
        .name = "MultiDrawSorbel", .texts = kMultiDrawSorbelMaterialTexts, .macros = {"DUMMY"}};
    return program;
}

} // namespace

MultiDrawSorbelMaterialEffect::MultiDrawSorbelMaterialEffect(AVirtualDevice& device)
    : ABuiltInEffect(device, MultiDrawSorbelProgram()) {
    InitializeTextureIndexMap();
}

IRenderEffect* MultiDrawSorbelMaterialEffect::CloneEffect(AVirtualDevice& device) {
    return new MultiDrawSorbelMaterialEffect(device);
}

ABuiltInEffectInstance* MultiDrawSorbelMaterialEffect::MakeInstance(unsigned id) {
    return new MultiDrawSorbelMaterialEffectInstance(*this, id);
}

LightSetList* MultiDrawSorbelMaterialEffect::CreateLightSets(GraphicScheme* scheme) {
    static UString* const key = Intern(L"MultiDrawSorbelMaterial8");
    return CreateMaterialLightSets(scheme, kLightsPerPass, key);
}

MultiDrawSorbelMaterialEffectInstance* MultiDrawSorbelMaterialEffectInstance::Clone() const {
    return new MultiDrawSorbelMaterialEffectInstance(*this);
}

SpecializationKey MultiDrawSorbelMaterialEffectInstance::ComputeSpecializationKey(const ADrawContext*) const {
    const Threads::Lock lock(KeyMutexOf(*this));
    return mStoredKey;
}

// The new record reaches the device's buffer by itself: the table is marked changed.
void MultiDrawSorbelMaterialEffectInstance::AddDefaultEffect() {
    MultiDrawSorbelMaterial record;
    record.DiffuseColor = {1, 0, 0};
    mMaterials.push_back(record);
    mTableChanged = true;
}

void MultiDrawSorbelMaterialEffectInstance::Materials(const std::vector<MultiDrawSorbelMaterial>& materials) {
    mMaterials = materials;
    mTableChanged = true;
}

} // namespace Vyr::Devices
