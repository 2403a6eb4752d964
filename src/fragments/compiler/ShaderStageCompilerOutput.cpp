// The two ways out of the stage compiler for a host: the effect text in a file, or the device's effect.

#include "fragments/compiler/CompilerShared.h"
#include "vyr/effects/ShaderMacros.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Text.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <string>
#include <string_view>

namespace Vyr::Devices {

namespace {

/// The longest file name, in UTF-8 bytes, that the file systems here take.
constexpr std::size_t kMaxFileNameBytes = 255;

} // namespace

// Hands the compiled stages to a host, as effect text in a file or as an effect of the device.
// ToFile and ToEffect both call FxFullSource first and then use the text in mFullSource, so
// neither works on text left by an earlier call. The SafeFileName pair turns a free name into one
// that can stand as a single path component, shortening it by its UTF-8 size.
KString ShaderStageCompiler::SafeFileName(std::wstring_view name) {
    std::wstring safe(name);
    for (wchar_t& c : safe) {
        if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F) {
            c = L'_';
        }
    }
    // These two name directories, so they become "_" and "__".
    if (safe == L"." || safe == L"..") {
        safe.assign(safe.size(), L'_');
    }
    // Shortened by whole characters, so that no UTF-8 sequence is cut.
    while (!safe.empty() && ToUtf8(safe).size() > kMaxFileNameBytes) {
        // With three bytes to a character, 100 characters are 300 bytes, and 85 of them remain.
        safe.pop_back();
    }
    return KString(std::move(safe));
}

KString ShaderStageCompiler::SafeFileName(std::wstring_view name, std::wstring_view extension) {
    std::wstring safe(SafeFileName(name).View());
    // The name gives way, never the extension: 255 one-byte characters with ".fx" shrink to 252.
    while (!safe.empty() && ToUtf8(safe).size() + ToUtf8(extension).size() > kMaxFileNameBytes) {
        safe.pop_back();
    }
    return KString(safe + std::wstring(extension));
}

bool ShaderStageCompiler::WriteText(const KString& path) {
    return CompilerShared::WriteText(path, mFullSource);
}

bool ShaderStageCompiler::ToFile(const KString* folder, const KString* fileName) {
    FxFullSource();
    const std::optional<KString> found =
        CompilerShared::EffectFilePath(folder, fileName, ShaderName(EShaderType::Pixel), mGenerator);
    // No path at all and an empty path are separate failures with separate warnings.
    if (!found) {
        ObjModel::Warning(L"Failed to generate the pixel shader stage.");
        return false;
    }
    const KString& path = *found;
    if (path.IsEmpty()) {
        ObjModel::Warning(L"Empty file name.");
        return false;
    }
    if (!WriteText(path)) {
        ObjModel::Warning(L"Failed to open the file named ", path.Text());
        return false;
    }
    return true;
}

IRenderEffect* ShaderStageCompiler::ToEffect(const ShaderMacro* macros, unsigned macroCount) {
    // Tested before any text is generated, so a failed compile never reaches the device; ToFile
    // makes no such test.
    if (Errors().Length() > 0) {
        ObjModel::Warning(L"There are errors when shader stages are compiled.");
        return nullptr;
    }
    FxFullSource();
    IRenderEffect* effect = CompilerShared::AcquireEffect(
        *mDevice, mFullSource, macros, macroCount, ErrorOutputDirectory(), ShaderName(EShaderType::Pixel),
        CompilerShared::DumpExtension(mDevice->ClassName(), false));
    if (!effect) {
        ObjModel::Warning(L"Failed to acquire FX effect.");
    }
    return effect;
}

} // namespace Vyr::Devices
