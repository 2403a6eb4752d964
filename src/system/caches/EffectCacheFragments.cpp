// The effect cache builds effects from shade fragments and from materials, and so reaches up to the
// fragments and their compilers.

#include "fragments/SelectorTurns.h"
#include "system/caches/EffectCacheSteps.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Text.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/system/caches/GeneratedEffectSource.h"

#include <string>

namespace Vyr::Devices {
namespace {

/// The longest compile name, in characters.
constexpr std::size_t kMaxCompileNameLength = 256;
/// The longest file name, in UTF-8 bytes, that the file systems here take.
constexpr std::size_t kMaxFileNameBytes = 255;

bool IsEmptyName(const UString* name) {
    return ViewOf(name).empty();
}

/// The effect-file extension of the device's class, which the dump of a failed effect takes.
std::wstring_view DumpExtension(const UString* deviceClass) {
    if (deviceClass == VYR_NAME(L"VirtualDeviceGLCore") || deviceClass == VYR_NAME(L"VirtualDeviceGLES20")) {
        return L".vyrfx";
    }
    if (deviceClass == VYR_NAME(L"VirtualDeviceDx10")) {
        return L"10.fx";
    }
    if (deviceClass == VYR_NAME(L"VirtualDeviceDx11")) {
        return L"11.fx";
    }
    return L".fx";
}

/// The effect's name as a file name with the extension: it comes from material names, which may hold path
/// separators, and is shortened only when the whole does not fit.
KString DumpFileName(const UStringA* effectName, std::wstring_view extension) {
    std::wstring name = effectName ? ToWide(ViewOf(effectName)) : std::wstring(L"unknown");
    name = std::wstring(ShaderStageCompiler::SafeFileName(name).View());
    while (!name.empty() && ToUtf8(name).size() + ToUtf8(extension).size() > kMaxFileNameBytes) {
        name.pop_back();
    }
    return KString(name + std::wstring(extension));
}

/// The key text of the material's instance, then that of the scheme, cut to its first 256 characters, as
/// 8-bit text.
UStringA* CompileName(const UString* instanceKey, const UString* schemeKey) {
    std::wstring name(ViewOf(instanceKey));
    name += ViewOf(schemeKey);
    if (name.size() > kMaxCompileNameLength) {
        name.resize(kMaxCompileNameLength);
    }
    return InternA(ToUtf8(name));
}

bool WriteFile(const KString& path, std::string_view bytes) {
    IFileHandler* files = Sys::FileHandler();
    IBinaryIOHandler* file = files ? files->OpenBinaryFile(path, false) : nullptr;
    if (!file) {
        return false;
    }
    const bool written = file->Write(bytes.data(), static_cast<int>(bytes.size())) == std::ssize(bytes);
    file->Close();
    file->Delete();
    return written;
}

} // namespace

IRenderEffect* EffectCache::Acquire(AFragment* fragment, UString* name, AVirtualDevice* device) {
    if (!fragment) {
        return nullptr;
    }
    if (!name) {
        name = fragment->Name();
    }
    if (IsEmptyName(name)) {
        return nullptr;
    }
    const EffectHashKey key(name);
    if (IRenderEffect* effect = FindWithAdd(key, device)) {
        return effect;
    }
    const AutoPtr<AFragmentEffect> effect = new AFragmentEffect(DeviceOrOwn(device));
    effect->Initialize(fragment);
    effect->Name(name);
    effect->SetHashKey(key);
    return ThreadSafeAddEffect(effect.Get(), false, key, device);
}

IRenderEffect* EffectCache::Acquire(MaterialInstance* material, const AFragmentEffectInstance& instance,
                                    GraphicScheme* scheme, ShaderStageSet* stageSet, AVirtualDevice* device) {
    if (!material || !scheme) {
        return nullptr;
    }
    AVirtualDevice& target = DeviceOrOwn(device);
    const std::int64_t stamp = VirtualDevice()->SceneStamp();
    // The active key, which differs from the scheme's own while a light set is active, so that each set of
    // lights has its effect.
    UString* schemeKey = scheme->ActivateCompositeKey();
    UString* instanceKey = instance.Key(stamp, *material, IsEmptyName(schemeKey) ? nullptr : &target);
    if (stageSet) {
        stageSet->UpdateCompositeKey(stamp);
        if (!IsEmptyName(stageSet->CompositeKey())) {
            schemeKey = Intern(KString(schemeKey).Add(L'_', stageSet->CompositeKey()).View());
        }
    }
    const EffectHashKey key(schemeKey, instanceKey);
    if (IRenderEffect* effect = FindWithAdd(key, device)) {
        return effect;
    }

    GeneratedEffectSource generated;
    generated.ShaderName = InternA(ToUtf8(ViewOf(material->Name())));
    if (!GenerateSource(material, instance, target, CompileName(instanceKey, schemeKey), scheme, stageSet,
                        generated)) {
        return nullptr;
    }

    const KStringA& source = generated.Source;
    IRenderEffect* effect =
        Acquire(source.View().data(), static_cast<int>(source.View().size()), nullptr, nullptr, 0, nullptr);
    // The error effect stands in for this one, but is not kept as this material's effect: the next request
    // compiles again.
    if (!effect || effect == ErrorEffect()) {
        DumpGeneratedEffect(generated, *VirtualDevice());
        return ErrorEffect();
    }
    effect->SetHashKey(key);
    IRenderEffect* kept = ThreadSafeAddEffect(effect, false, key, device);
    if (kept) {
        NoteGenerated(key);
    }
    return kept;
}

bool EffectCache::GenerateSource(MaterialInstance* material, const AFragmentEffectInstance& instance,
                                 AVirtualDevice& device, UStringA* name, GraphicScheme* scheme,
                                 ShaderStageSet* stageSet, GeneratedEffectSource& generated) {
    const Threads::Lock lock(SyncRoot());
    // The selectors are inputs of shared fragments, which the caches of other devices compile too: they are
    // set and compiled with in one turn of the process.
    const std::unique_lock turn(SelectorTurns());
    material->SetSelectors(instance.Values());
    if (!material->ShaderFragment()) {
        return false;
    }
    switch (Sys::FragmentCompilerVersion()) {
        case EFragmentCompilerVersion::StageCompiler:
            GenerateStageCompilerSource(material, &instance, &device, name, scheme, stageSet, &generated);
            break;
        case EFragmentCompilerVersion::FragmentCompiler:
            GenerateFragmentCompilerSource(material, &instance, &device, name, scheme, &generated);
            break;
        default: ObjModel::Error(L"Unknown fragment compiler version."); break;
    }
    return true;
}

void EffectCache::DumpGeneratedEffect(const GeneratedEffectSource& generated, const AVirtualDevice& device) {
    if (!generated.Errors.IsEmpty()) {
        ObjModel::Warning(L"Fragment compiler errors.", ToWide(generated.Errors.View()).c_str());
    }
    if (generated.ErrorOutputDirectory.IsEmpty()) {
        return;
    }
    // The folder ends with its separator, as the compilers' own dumps take it.
    KString path(generated.ErrorOutputDirectory);
    path.Add(DumpFileName(generated.ShaderName, DumpExtension(device.ClassName())).View());
    WriteFile(path, generated.Source.View());
}

IRenderEffect* AcquireEffect(AVirtualDevice* device, MaterialInstance* material,
                             const AFragmentEffectInstance& instance, GraphicScheme* scheme) {
    return device->Caches().Effects().Acquire(material, instance, scheme, nullptr);
}

} // namespace Vyr::Devices
