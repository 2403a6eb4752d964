// The effect cache's compile path through the single-pass fragment compiler, for effects generated from a
// material.

#include "fragments/compiler/CompilePath.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/fragments/compiler/FragmentCompiler.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/system/caches/GeneratedEffectSource.h"

namespace Vyr::Devices {

namespace {

// Turns a material into effect source by running one single-pass compile under a mutex. The
// switches and instancing generators are handed to the compiler first, then the graph is built and
// its root compiled as the pixel stage. Errors go to the output record, and the joined source
// follows only if there are none.
void HandSwitches(FragmentCompiler& compiler, const MaterialInstance& material,
                  const AFragmentEffectInstance* instance) {
    compiler.UseInstanceDraw(instance && material.InstancedFlag(instance->Values()));
    compiler.UseMultiDraw(instance && material.MultiDrawFlag(instance->Values()));
    if (AFragment* position = material.PositionInsShader()) {
        compiler.setInstancedPositionGenerator(position);
    }
    if (AFragment* normal = material.NormalInsShader()) {
        compiler.setInstancedNormalGenerator(normal);
    }
    if (AFragment* vector = material.VectorInsShader()) {
        compiler.setInstancedVectorGenerator(vector);
    }
}

} // namespace

// The output record stays untouched when a required argument is null or the graph yields no root.
// A null instance is allowed and turns instanced and multi-draw off.
void EffectCache::GenerateFragmentCompilerSource(MaterialInstance* material,
                                                 const AFragmentEffectInstance* instance,
                                                 AVirtualDevice* device, UStringA* name,
                                                 GraphicScheme* scheme, GeneratedEffectSource* out) {
    if (!material || !device || !scheme || !out) {
        return;
    }
    // The clipping switch set below is process-wide, so two compiles for different devices must
    // not overlap.
    const std::lock_guard lock(FragmentCompileMutex());
    FragmentCompiler compiler(*device);
    {
        WiredCompile wired(*material, *scheme, compiler.Generator());
        // Must precede the compile, which reads the switch while writing the pixel input
        // structure.
        FragmentCompiler::IncludePlaneClipping(ClipsPlanes(*device));
        HandSwitches(compiler, *material, instance);
        OutParameter* root = wired.BuildGraph();
        if (!root) {
            return;
        }
        // A failure that left no error text must not pass for a good effect.
        if (!compiler.CompileShader(EShaderType::Pixel, true, name, root) &&
            compiler.Errors(FragmentCompiler::kAllTypes).Length() == 0) {
            // Stored on the pixel record, this text reaches the joined errors below and so keeps
            // the source from being filled in.
            compiler.AddError(EShaderType::Pixel, "the fragment compiler failed\r\n");
        }
    }
    out->ErrorOutputDirectory = FragmentCompiler::ErrorOutputDirectory();
    out->ShaderName = compiler.ShaderName(EShaderType::Pixel);
    out->Errors = KStringA(compiler.Errors(FragmentCompiler::kAllTypes).View());
    if (out->Errors.IsEmpty()) {
        out->Source = KStringA(compiler.FxFullSource().View());
    }
}

} // namespace Vyr::Devices
