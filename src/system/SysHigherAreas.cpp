// The steps of initialisation, reset and shutdown that reach into the areas above the system.

#include "system/SysState.h"
#include "vyr/buffers/Pager.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/ImmediateDrawHandler.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/fragments/BuiltInFragments.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/VoxelClipRegions.h"
#include "vyr/materials/NoiseTextureSet.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/SampleGenerator.h"
#include "vyr/objects/math/DevMatrix.h"
#include "vyr/system/Statistics.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/DeviceContextCache.h"
#include "vyr/textures/ReconstructionFilter.h"

namespace Vyr::Devices {
namespace {

template <class... Prototypes>
void RegisterPrototypes(ClassFactory& factory) {
    (factory.AddObject(new (std::nothrow) Prototypes), ...);
}

} // namespace

/// Makes whichever of the shared objects is missing.
void Sys::CreateSharedObjects() {
    if (!mDrawManager) {
        mDrawManager = new (std::nothrow) DrawManager;
    }
    if (!mImmediateDrawHandler) {
        mImmediateDrawHandler = new SimpleImmediateDraw;
    }
    if (!mSystemShaderParameters) {
        mSystemShaderParameters = new SystemShaderParameters;
    }
    if (!mStats) {
        mStats = new (std::nothrow) Statistics;
    }
}

/// On every full initialisation, once the plug-ins are attached.
void Sys::InitializeLights() {
    LightInstance::InitStaticVariables();
}

/// Once in the life of the class factory, the built-in fragment library included.
void Sys::RegisterBuiltInClasses() {
    ClassFactory& factory = ObjModel::Factory();
    if (factory.Contains(VYR_NAME(L"PointFilter"))) {
        return;
    }
    RegisterPrototypes<PointFilter1, BoxFilter1, CatmullRomFilter1, CookVariableFilter1, CubicFilter1,
                       GaussVariableFilter1, LinearFilter1, MitNetFilter1, QuadraticFilter1,
                       SharpQuadraticFilter1, BlendVariableFilter1>(factory);
    using namespace Objects;
    RegisterPrototypes<HaltonSampler2, HammersleySampler2, JitteredSampler1, JitteredSampler2, RandomSampler2,
                       UniformSampler1, UniformSampler2>(factory);
    factory.AddObject(VYR_NAME(L"DevMatrix"), new (std::nothrow) ADevMatrix);
    CreateBaseShaderFragments();
}

/// Before the last shutdown begins.
void Sys::ReportStatistics() {
    if (mStats && mStats->Enabled()) {
        mStats->Dump();
    }
}

/// First of the last shutdown: the stage inputs of the geometry, vertex and pixel stages, each read through
/// its accessor, which fills an empty one, and then emptied.
void Sys::EmptyStageInputs() {
    for (AParameterSet* inputs : {&FragmentInputs::GeometryInputs(), &FragmentInputs::VertexInputs(),
                                  &FragmentInputs::PixelInputs()}) {
        inputs->Clear();
    }
}

/// At the last shutdown: the default stage inputs are built again on their next need.
void Sys::ReleaseFragmentTables() {
    FragmentInputs::UninitializeAll();
}

/// Before a reset or a shutdown: the light sets first, since they name lights by their place in schemes that
/// may not outlive it, then the empty schemes that materials and draw contexts share.
void Sys::ReleaseSchemes() {
    GraphicScheme::ClearLightSetTable();
    MaterialInstance::ClearEmptyGraphicScheme();
    ADrawContext::ClearEmptyGraphicScheme();
}

/// The wood's noise textures belong to the devices torn down later; the next wood instance builds anew.
void Sys::ReleaseWoodTextures() {
    NoiseTextureSet::ReleaseAll();
}

/// Lets go of what holds resources of the devices, before a reset or a shutdown tears those down.
void Sys::ReleaseDrawing() {
    if (!mDrawManager) {
        return;
    }
    // Any device, a per-thread one too, may hold one of the draw manager's shared buffers.
    for (AVirtualDevice* device : *SysState::Get().mVirtualDevices) {
        if (device->HasCaches()) {
            device->Caches().DeviceContexts().ReleaseContexts();
        }
        mDrawManager->RemoveAllDynamicBufferSets(device);
    }
    mDrawManager->RemoveAllSharedDynamicBuffers();
    delete std::exchange(mDrawManager, nullptr);
}

/// At the last shutdown, once the devices and the caches are gone.
void Sys::DestroySharedObjects() {
    if (IImmediateDrawHandler* handler = std::exchange(mImmediateDrawHandler, nullptr)) {
        handler->Delete();
    }
    delete std::exchange(mSystemShaderParameters, nullptr);
    delete std::exchange(mStats, nullptr);
    DiskManager::SetBinaryPager(nullptr);
}

void Sys::DestroyVoxelHistogram() {
    Utilities::VCTHistogram::ReleaseInstance();
}

void Sys::ClearThreadCaches() {
    const VirtualDeviceList* devices = SysState::Get().mVirtualDevices.get();
    if (!devices) {
        return;
    }
    for (AVirtualDevice* device : *devices) {
        for (EffectInstance* instance : device->GetEffectInstanceCache()) {
            instance->ClearThreadSpecificInstances();
        }
        device->Caches().DeviceContexts().ClearAll();
        mDrawManager->RemoveAllDynamicBufferSets(device);
    }
    mDrawManager->RemoveAllSharedDynamicBuffers();
    mDrawManager->FreeReserveDynamicBufferPool();
}

} // namespace Vyr::Devices
