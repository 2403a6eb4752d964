// The effect cache's compile path through the stage compiler, for effects generated from a material.

#include "fragments/compiler/CompilePath.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/system/caches/GeneratedEffectSource.h"

namespace Vyr::Devices {

// Generates effect text from a material under one mutex that all callers share.
// GenerateStageCompilerSource wires the material and scheme into a graph, hands over the
// instancing generators, and lets a stage compiler set up and compile the stages. Results go into
// `out`, and a failure shows only in what is left unset there.
std::mutex& EffectCache::FragmentCompileMutex() {
    static std::mutex mutex;
    return mutex;
}

namespace {

// As the fragment compiler path hands them, through this compiler's own setters and without multi-draw.
void HandInstancing(ShaderStageCompiler& compiler, const MaterialInstance& material,
                    const AFragmentEffectInstance* instance) {
    // Without an instance there are no values to read the flag from.
    compiler.UseInstanceDraw(instance && material.InstancedFlag(instance->Values()));
    if (AFragment* position = material.PositionInsShader()) {
        compiler.SetInstancedPositionGenerator(position);
    }
    if (AFragment* normal = material.NormalInsShader()) {
        compiler.SetInstancedNormalGenerator(normal);
    }
    if (AFragment* vector = material.VectorInsShader()) {
        compiler.SetInstancedVectorGenerator(vector);
    }
}

} // namespace

void EffectCache::GenerateStageCompilerSource(MaterialInstance* material,
                                              const AFragmentEffectInstance* instance, AVirtualDevice* device,
                                              UStringA* name, GraphicScheme* scheme, ShaderStageSet* stageSet,
                                              GeneratedEffectSource* out) {
    if (!material || !device || !scheme || !out) {
        return;
    }
    const std::lock_guard lock(FragmentCompileMutex());
    ShaderStageCompiler compiler(*device);
    // Destroyed before the compiler, being declared after it, while the writer it was given still
    // exists.
    WiredCompile wired(*material, *scheme, *compiler.SourceWriter());
    // A set with an empty composite key is treated as no set.
    if (stageSet && ViewOf(stageSet->CompositeKey()).empty()) {
        stageSet = nullptr;
    }
    // Set on the class, not on this compiler, so it needs the lock held above.
    ShaderStageCompiler::IncludePlaneClipping(ClipsPlanes(*device));
    HandInstancing(compiler, *material, instance);
    OutParameter* root = wired.BuildGraph();
    out->ErrorOutputDirectory = ShaderStageCompiler::ErrorOutputDirectory();
    // A failure here leaves only the error directory set in `out`.
    if (!root || !compiler.SetupShaderStages(root, stageSet, name) || !compiler.Compile()) {
        return;
    }
    out->Errors = KStringA(compiler.Errors().View());
    out->ShaderName = compiler.ShaderName(EShaderType::Pixel);
    // Text generated with errors is withheld.
    if (out->Errors.IsEmpty()) {
        out->Source = KStringA(compiler.FxFullSource().View());
    }
}

} // namespace Vyr::Devices
