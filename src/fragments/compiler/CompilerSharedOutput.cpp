// What the two compilers write alike around a stage's body and into the technique, and what they do alike
// with a finished effect text: the file it goes to and the folder that keeps the texts of failed effects.

#include "fragments/compiler/CompilerShared.h"
#include "fragments/compiler/GeneratorSupport.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/Text.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <cmath>

namespace Vyr::Devices::CompilerShared {

using namespace Generator;

// Null means that the root belongs to a structure, so no single semantic is given for the result.
// The language test compares pointers and so relies on interned names.
UStringA* PixelResultSemantic(const ASourceGenerator& generator, const OutParameter& root) {
    if (IsStructure(root.Parent())) {
        return nullptr;
    }
    // The version is a float and is matched within a tolerance: 10.0005 still counts as 10.
    const bool hlsl10 =
        generator.Language() == VYR_NAME(L"HLSL") && std::fabs(generator.LanguageVersion() - 10.0f) < 0.001f;
    return hlsl10 ? VYR_NAME_A("SV_Target") : VYR_NAME_A("COLOR0");
}

// Writes one local array from the elements of sourcePatch. An input p of struct V with array size
// 3 gives "V p[3] = { sourcePatch[0], sourcePatch[1], sourcePatch[2] };". Without a matching input
// nothing is written.
void AppendPatchArrays(const SShaderDesc& desc, StringBuilderA& out) {
    for (AParameter* p : desc.inputs) {
        auto* patch = dynamic_cast<InParameter*>(p);
        if (!patch || IsRequirementOnly(patch) || patch->Type() != EType::Struct || patch->ArraySize() <= 0) {
            continue;
        }
        if (UStringA* structName = patch->StructName()) {
            out.Add("    ", structName, " ");
            AppendName(out, patch->Name());
            out.Add("[", int(patch->ArraySize()), "] =", " { ");
            for (int i = 0; i < patch->ArraySize(); ++i) {
                out.Add(i > 0 ? ", " : "", "sourcePatch[", i, "]");
            }
            out += " };\r\n";
        }
        // Just the first input that passes the tests is considered, even when it has no struct
        // name and so wrote nothing.
        break;
    }
}

// The tail must follow the body, because it is written from the root that the body's statements
// have computed. The tail's errors join the description's own, which is why desc is not const.
void AppendEntryBody(const ASourceGenerator& generator, SShaderDesc& desc, EShaderType type,
                     OutParameter* root, StringBuilderA& out) {
    out += "\r\n     // ShaderBody \r\n";
    out += desc.bodySource.View();
    generator.EmitEntryTail(type, root, out, desc.errors);
}

void AppendTechniqueStage(StringBuilderA& out, const StagePass& pass, const SShaderDesc& desc,
                          float version) {
    // A stage marked modernOnly takes the Set...Shader( CompileShader( ... )) form at any version.
    // Other stages take it by version, and otherwise fall back to the older "XShader = compile
    // target name();" form.
    if (pass.modernOnly || TakesHLSL10Form(version)) {
        out.Add("        Set", pass.hlsl, "Shader( CompileShader( ", ViewOf(desc.target), ", ",
                ViewOf(desc.name), "() )); \r\n");
    } else {
        out.Add("        ", pass.hlsl, "Shader = compile ", ViewOf(desc.target), " ", ViewOf(desc.name),
                "(); \r\n");
    }
}

// Writes "XShader ( in A a , out B b ) = name;", where a and b are the block names. A block name
// appears if the version writes blocks and the pass has one for that side, so either side can go
// without.
void AppendGLSLTechniqueStage(StringBuilderA& out, const StagePass& pass, float version,
                              std::string_view name) {
    const bool blocks = WritesBlocks(version);
    out.Add("        ", pass.glsl, "Shader ( in ", pass.input);
    if (blocks && pass.inputBlock) {
        out.Add(" ", pass.inputBlock);
    }
    out.Add(" , out ", pass.output);
    if (blocks && pass.outputBlock) {
        out.Add(" ", pass.outputBlock);
    }
    out.Add(" ) = ", name, ";\r\n");
}

// A language other than HLSL and GLSL adds nothing to the technique, and no error is raised for
// it.
void AppendStagePass(const ASourceGenerator& generator, const StagePass& pass, const SShaderDesc& desc,
                     StringBuilderA& out) {
    const float version = generator.LanguageVersion();
    if (generator.Language() == VYR_NAME(L"HLSL")) {
        AppendTechniqueStage(out, pass, desc, version);
    } else if (generator.Language() == VYR_NAME(L"GLSL")) {
        AppendGLSLTechniqueStage(out, pass, version, ViewOf(desc.name));
    }
}

// The texts are literals, so the caller frees nothing. Other types give an empty string, not null,
// so the result can be appended unchecked.
const char* SectionComment(EShaderType type) {
    switch (type) {
        case EShaderType::Pixel: return "\r\n // Pixel Shader \r\n";
        case EShaderType::Vertex: return "\r\n // Vertex Shader \r\n";
        case EShaderType::Geometry: return "\r\n // Geometry Shader \r\n";
        case EShaderType::Domain: return "\r\n // Domain Shader \r\n";
        case EShaderType::Hull: return "\r\n // Hull Shader \r\n";
        case EShaderType::HullConstant: return "\r\n // Hull Constant Shader \r\n";
        default: return "";
    }
}

// Leaves two braces open, the technique's and the pass's, which the caller has to close after the
// stages. The glsl flag wins over the other two, and tessellation counts only together with
// hlsl10.
void AppendTechniqueHead(StringBuilderA& out, bool glsl, bool hlsl10, bool tessellation) {
    if (glsl) {
        out += "technique Main\r\n{\r\n    pass P0\r\n    {\r\n";
        return;
    }
    if (hlsl10) {
        // Hull and domain stages came with Direct3D 11, so a tessellating effect needs
        // technique11.
        out += tessellation ? "technique11 main" : "technique10 main";
    } else {
        out += "technique main";
    }
    out += "\r\n{ \r\n    pass P0 \r\n    { \r\n";
}

void AppendHullAttributes(StringBuilderA& out, const HullAttributes& attributes) {
    const auto quoted = [&](const char* name, std::string_view value) {
        out.Add("[", name, "(\"", value, "\")]\r\n");
    };
    quoted("domain", attributes.triangles ? "tri" : "quad");
    quoted("partitioning", attributes.partitioning);
    // The ".0" is joined on as text, so a whole number is expected: 16 becomes 16.0.
    out.Add("[maxtessfactor(", attributes.maxTessFactor, ".0)]\r\n");
    quoted("outputtopology", attributes.outputTopology);
    if (attributes.insideReduction) {
        quoted("InsideReduction", *attributes.insideReduction);
    }
    out.Add("[outputcontrolpoints( ", attributes.controlPoints, " )]\r\n");
    // The patch constant function is referred to by name, the hull's name plus "Constants": a hull
    // named Skin gives "SkinConstants". The function itself has to be written under exactly that
    // name. Without a hull the name is plain "Constants".
    out += "[patchconstantfunc( \"";
    if (attributes.hull) {
        AppendName(out, attributes.hull);
    }
    out += "Constants\" )]\r\n";
}

KString EffectFileName(UStringA* shaderName, UString* language) {
    // No dot before a language other than HLSL: a GLSL shader M goes to "MGLSL".
    const std::wstring_view extension = language == VYR_NAME(L"HLSL") ? L".fx" : ViewOf(language);
    return ShaderStageCompiler::SafeFileName(ToWide(ViewOf(shaderName)), extension);
}

// The two Direct3D endings carry no leading dot, so the number joins the shader's name, as in
// M10.fx. The glesText flag matters for the GLES20 device alone; without it that device falls
// through to ".fx".
const wchar_t* DumpExtension(UString* deviceClass, bool glesText) {
    if (deviceClass == VYR_NAME(L"VirtualDeviceGLCore") ||
        (glesText && deviceClass == VYR_NAME(L"VirtualDeviceGLES20"))) {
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

// Null is returned both when the device has no caches and when the cache yields no effect. In
// either case the text is kept for inspection, provided a folder is set. The outcome of that write
// does not change the result.
IRenderEffect* AcquireEffect(AVirtualDevice& device, const StringBuilderA& text, const ShaderMacro* macros,
                             unsigned macroCount, const KString& folder, UStringA* pixelShader,
                             const wchar_t* extension) {
    IRenderEffect* effect = nullptr;
    if (device.HasCaches()) {
        effect = device.Caches().Effects().Acquire(text.View().data(), text.Length(), nullptr, macros,
                                                   int(macroCount), &device);
    }
    if (!effect && !folder.IsEmpty()) {
        // No separator is put between folder and file name, so the folder must end with its own.
        KString path(folder);
        // A name taken from the shader comes from material and fragment names, which may hold separators.
        path.Add(ShaderStageCompiler::SafeFileName(ToWide(ViewOf(pixelShader)), extension).View());
        WriteText(path, text);
    }
    return effect;
}

// Gives no path only when there is neither a file name nor a shader name to build one from. An
// explicit file name is used as it stands. The generator is read in the last branch alone, so it
// may be null when a file name is given.
std::optional<KString> EffectFilePath(const KString* folder, const KString* fileName, UStringA* pixelShader,
                                      const ASourceGenerator* generator) {
    KString path;
    if (folder) {
        path.Add(folder->View());
    }
    if (fileName) {
        path.Add(fileName->View());
    } else if (ViewOf(pixelShader).empty()) {
        return std::nullopt;
    } else {
        path.Add(EffectFileName(pixelShader, generator->Language()).View());
    }
    return path;
}

bool WriteText(const KString& path, const StringBuilderA& text) {
    IFileHandler* files = Sys::FileHandler();
    if (!files) {
        return false;
    }
    // The old file goes first, since the size check below expects the length of the new text
    // exactly and would fail on leftover bytes.
    files->DeleteFile(path);
    IBinaryIOHandler* file = files->OpenBinaryFile(path, false);
    if (!file) {
        return false;
    }
    const int size = text.Length();
    // Success needs both a full write and a matching file size, so a short write reports false.
    // The size must be read while the file is still open.
    const bool written = file->Write(text.View().data(), size) == size && file->Size() == size;
    file->Close();
    file->Delete();
    return written;
}

// An empty folder is accepted without a check, because it is the value that makes AcquireEffect
// keep no texts. A folder that does not exist, or cannot be checked for want of a file handler,
// leaves the earlier setting in place.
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
