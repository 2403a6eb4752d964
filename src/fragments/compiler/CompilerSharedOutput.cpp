// What the two compilers do alike with a finished effect text: the file it goes to and the folder that
// keeps the texts of failed effects.

#include "fragments/compiler/CompilerShared.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/objects/Text.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/Sys.h"

namespace Vyr::Devices::CompilerShared {

KString EffectFileName(UStringA* shaderName, UString* language) {
    // No dot before a language other than HLSL: a GLSL shader M goes to "MGLSL".
    const std::wstring_view extension = language == VYR_NAME(L"HLSL") ? L".fx" : ViewOf(language);
    return ShaderStageCompiler::SafeFileName(ToWide(ViewOf(shaderName)), extension);
}

bool WriteText(const KString& path, const StringBuilderA& text) {
    IFileHandler* files = Sys::FileHandler();
    if (!files) {
        return false;
    }
    files->DeleteFile(path);
    IBinaryIOHandler* file = files->OpenBinaryFile(path, false);
    if (!file) {
        return false;
    }
    const int size = text.Length();
    const bool written = file->Write(text.View().data(), size) == size && file->Size() == size;
    file->Close();
    file->Delete();
    return written;
}

void ChooseErrorFolder(KString& setting, const KString& folder) {
    if (folder.Length() == 0) {
        setting = folder;
        return;
    }
    IFileHandler* files = Sys::FileHandler();
    if (files && files->DirectoryExists(folder)) {
        setting = folder;
    }
}

} // namespace Vyr::Devices::CompilerShared
