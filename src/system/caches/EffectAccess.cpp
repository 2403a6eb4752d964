// The shortcuts from a device to its effect cache. They find effects by the keys of the effects above.

#include "vyr/effects/EffectKeys.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <memory>

namespace Vyr::Devices {
namespace {

/// The software device and Direct3D 11 use the files of the back-end whose shaders they run.
UString* PrecompiledFolderOf(const AVirtualDevice& device) {
    // Names are compared by address, which works because equal names share one UString.
    UString* const name = device.ClassName();
    return name == DeviceNames::Dx9SW()  ? DeviceNames::Dx9()
           : name == DeviceNames::Dx11() ? DeviceNames::Dx10()
                                         : name;
}

bool EffectFileExists(const KString& file) {
    IFileHandler* files = Sys::FileHandler();
    // FindFile hands over a string that must be freed; the unique_ptr does that, and only whether
    // there was one counts. Without a file handler no file exists.
    return files && std::unique_ptr<KString>(files->FindFile(file, EFileSearch::Effect));
}

} // namespace

IRenderEffect* AcquireEffect(AVirtualDevice* device, UString* stockName) {
    return device->Caches().Effects().Acquire(stockName);
}

IRenderEffect* AcquireEffect(AVirtualDevice* device, UString* name, const KString& file, UString* technique,
                             const ShaderMacro* macros, int macroCount) {
    return device->Caches().Effects().Acquire(name, file, technique, macros, macroCount);
}

IRenderEffect* AcquireEffect(AVirtualDevice* device, const void* source, int size, UString* technique,
                             const ShaderMacro* macros, int macroCount) {
    return device->Caches().Effects().Acquire(source, size, technique, macros, macroCount);
}

IRenderEffect* AcquireEffect(AVirtualDevice* device, UString* name, const _ArrayList<ShaderMacro>& macros,
                             UString* technique, UString* folder) {
    EffectCache& effects = device->Caches().Effects();
    // The key holds the macros, but a precompiled effect is acquired below without any and so has
    // a key without them. With macros given, this lookup finds only effects compiled from source.
    if (IRenderEffect* known = effects.Find(EffectHashKey(name, technique, macros.Data(), macros.Count()))) {
        return known;
    }
    KString file(name);
    // A refusal ends the request: the source file is not tried either.
    if (!device->AllowPrecompiledEffect(file)) {
        return nullptr;
    }
    if (folder) {
        // Nothing is put between the folder and the device's part, so the folder must bring its
        // own separator.
        file = KString(folder).Add(PrecompiledFolderOf(*device), L'/', file.View());
    }
    // A precompiled effect has its macros built in.
    const KString precompiled = file + L'o';
    // The precompiled file is the source's name with an o added, so Water.fx is looked for as
    // Water.fxo.
    IRenderEffect* effect =
        EffectFileExists(precompiled) ? effects.Acquire(name, precompiled, technique, nullptr, 0) : nullptr;
    // When the precompiled file is missing or gives no effect, the source is compiled with the
    // caller's macros.
    return effect ? effect : effects.Acquire(name, file, technique, macros.Data(), macros.Count());
}

} // namespace Vyr::Devices
