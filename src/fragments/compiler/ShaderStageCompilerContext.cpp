// What the stages read from their compiler: the device, the generator of its class, the instancing
// fragments, and the two process-wide settings.

#include "fragments/compiler/CompilerShared.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {

namespace {

// Gives the stages their surroundings: the constructor picks the source generator from the
// device's class, and its language and version later steer how Compile and FxFullSource write the
// effect. Instancing fragments come from a generator the host has set or, without one, from the
// class factory. The error folder and the plane clipping switch are kept per class, not per
// object, so all stage compilers share them.
CompilerShared::Settings& Process() {
    return CompilerShared::SettingsOf<ShaderStageCompiler>();
}

} // namespace

ShaderStageCompiler::ShaderStageCompiler(AVirtualDevice& device) : mDevice(&device) {
    UString* deviceClass = device.ClassName();
    if (deviceClass == VYR_NAME(L"VirtualDeviceGLCore")) {
        auto* glsl = new GLSLSourceGenerator;
        glsl->Language(VYR_NAME(L"GLSL"));
        glsl->LanguageVersion(3.0f);
        mGenerator = glsl;
    } else {
        mGenerator = new BaseSourceGenerator;
        // Both classes get 10.0. With that version FxFullSource stays under its 10.9999 limit and
        // writes nothing for an empty tessellation slot. Other classes keep the generator's own
        // default.
        if (deviceClass == VYR_NAME(L"VirtualDeviceDx10") || deviceClass == VYR_NAME(L"VirtualDeviceDx11")) {
            mGenerator->LanguageVersion(10.0f);
        }
    }
    mGenerator->AddRef();
    mDevice->AddRef();
}

// The stages were built with a reference to this compiler, so they go first, while the generator
// and the device are still held.
ShaderStageCompiler::~ShaderStageCompiler() {
    ClearShaderStages();
    mGenerator->ReleaseRef();
    mDevice->ReleaseRef();
}

// A generator that was set is handed out itself, the same object on each call; otherwise each call
// asks the factory for a fragment.
AFragment* ShaderStageCompiler::GenerateNormalInstanceFragment() {
    if (mInstancedNormal) {
        return mInstancedNormal;
    }
    return ObjModel::Factory().CreateAs<AFragment>(VYR_NAME(L"InstancedNormalWM"));
}

AFragment* ShaderStageCompiler::GeneratePositionInstanceFragment() {
    if (mInstancedPosition) {
        return mInstancedPosition;
    }
    return ObjModel::Factory().CreateAs<AFragment>(VYR_NAME(L"InstancedPosition"));
}

void ShaderStageCompiler::SetInstancedVectorGenerator(AFragment* fragment) {
    CompilerShared::KeepGenerator(mInstancedVector, fragment);
}

void ShaderStageCompiler::SetInstancedNormalGenerator(AFragment* fragment) {
    CompilerShared::KeepGenerator(mInstancedNormal, fragment);
}

void ShaderStageCompiler::SetInstancedPositionGenerator(AFragment* fragment) {
    CompilerShared::KeepGenerator(mInstancedPosition, fragment);
}

// Apart from the fragment compiler's splice, which leaves a generator without the input "InstancedVector"
// out: this one still connects it, as the stage compiler always has.
void ShaderStageCompiler::SpliceInstancedVectorFragment(FragmentGraph* graph, InParameter* input) {
    if (!graph || !input) {
        return;
    }
    AutoPtr<AFragment> vector = mInstancedVector
                                    ? mInstancedVector.Get()
                                    : ObjModel::Factory().CreateAs<AFragment>(VYR_NAME(L"InstancedVector"));
    if (!vector || !vector->Output(0)) {
        return;
    }
    graph->AddFragment(vector);
    if (InParameter* read = vector->Input(VYR_NAME(L"InstancedVector"))) {
        // Only the held generator is noted, as it outlives this graph and its input is about to be
        // renamed. The note has to precede the renaming; ClearShaderStages later passes it to
        // RestoreSplice.
        if (vector.Get() == mInstancedVector.Get()) {
            CompilerShared::NoteSplice(mSplicedVector, *vector, *read);
        }
        // The generator's input takes over the name and semantic of the input it now feeds, so the
        // graph goes on reading the same data with the generator in between.
        read->Name(input->Name());
        read->Semantic(input->Semantic());
    }
    vector->Output(0)->Semantic(input->Semantic());
    FragmentGraph::Connect(vector->Output(0), input);
}

KString ShaderStageCompiler::ErrorOutputDirectory() {
    return Process().errorFolder;
}

void ShaderStageCompiler::ErrorOutputDirectory(const KString& folder) {
    CompilerShared::ChooseErrorFolder(Process().errorFolder, folder);
}

bool ShaderStageCompiler::IncludePlaneClipping() {
    return Process().planeClipping;
}

// Writes the shared setting, so compilers that already exist see the change as well.
void ShaderStageCompiler::IncludePlaneClipping(bool on) {
    Process().planeClipping = on;
}

} // namespace Vyr::Devices
