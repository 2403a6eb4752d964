// The vertex stage: hands on what the next stage reads, writes the position, and derives the vertex format.

#include "fragments/compiler/GeneratorSupport.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/fragments/Implementation.h"
#include "vyr/fragments/compiler/FragmentInputs.h"
#include "vyr/fragments/compiler/ShaderStage.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Text.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/FormatCache.h"

#include <string>

namespace Vyr::Devices {

using namespace Generator;

namespace {

UStringA* Profile(ShaderStageCompiler& compiler, EShaderType stage) {
    const ADeviceCaps* caps = compiler.Device().Caps();
    const ASourceGenerator& generator = *compiler.SourceWriter();
    return caps ? InternA(ToUtf8(
                      caps->ShaderProfile(generator.Language(), generator.LanguageVersion(), stage).View()))
                : nullptr;
}

EVertexFieldType FieldTypeOf(EParameterType type) {
    using enum EVertexFieldType;
    switch (type) {
        case EType::Float: return Float1;
        case EType::Float2: return Float2;
        case EType::Float3:
        case EType::Color: return Float3;
        case EType::Float4:
        case EType::ColorAlpha: return Float4;
        case EType::Bool:
        case EType::Int:
        case EType::Enum: return Int1;
        case EType::Int2: return Int2;
        case EType::Int3: return Int3;
        case EType::Int4: return Int4;
        default: ObjModel::Error(L"bad vertex buffer field parameter type"); return None;
    }
}

/// The set number of a name such as "U3", "u12", "uv7" or "texcoord15"; -1 for any other name.
int NumberedSet(std::wstring_view lower) {
    for (const std::wstring_view prefix : {L"texcoord", L"uv", L"u"}) {
        if (lower.starts_with(prefix) && lower.size() > prefix.size()) {
            const std::wstring_view digits = lower.substr(prefix.size());
            int value = 0;
            for (const wchar_t c : digits) {
                if (c < L'0' || c > L'9') {
                    return -1;
                }
                value = value * 10 + (c - L'0');
            }
            if (digits.size() > 2 || value > 15) {
                return -1;
            }
            return value;
        }
    }
    return -1;
}

} // namespace

VertexShaderStage::VertexShaderStage(ShaderStageCompiler& compiler) : AShaderStage(compiler) {
    mDesc.target = Profile(compiler, EShaderType::Vertex);
    mDesc.inputStructName = VYR_NAME_A("vertexInS");
}

VertexShaderStage::~VertexShaderStage() = default;

void VertexShaderStage::Initialize(UStringA* name, FragmentList* fragments) {
    if (!fragments || fragments->Count() == 0) {
        mGraph = new FragmentGraph;
    } else {
        mGraph = SetupShaderGraph(fragments);
        if (!mGraph) {
            return;
        }
    }
    mDesc.Reset();
    mDesc.name = InternA(std::string(ViewOf(name)) + "_VS");
    if (fragments) {
        for (AFragment* fragment : *fragments) {
            OutParameter* output = fragment ? fragment->Output(0) : nullptr;
            if (output && output->Type() == EType::Struct) {
                output = ConnectStageOutputStructure(output, mDesc, *mGraph);
            }
            if (!output) {
                continue;
            }
            FragmentInputs::ParseInput(EShaderType::Vertex, output, DeviceClass());
            mDesc.roots->Add(output);
        }
    }
    mRequiredVertexFormat = nullptr;
}

bool VertexShaderStage::Connect(AShaderStage& next, bool nextIsPixel) {
    if (!mGraph) {
        return false;
    }
    AParameterSet& outputs = mDesc.inputs;
    for (AParameter* parameter : next.Inputs()) {
        if (!NeedsStageOutput(parameter, &Generator())) {
            continue;
        }
        if (!CloneParameter(parameter, mGraph, outputs)) {
            ObjModel::Warning(L"Failed to clone the parameter.");
            return false;
        }
    }
    if (nextIsPixel) {
        AFragment* position = GetPositionFragment(mGraph, mCompiler.PositionFragment());
        if (!position || !position->Output(0)) {
            return false;
        }
        outputs.Add(position->Output(0));
    }
    if (mCompiler.UseInstanceDraw()) {
        AddInstanceFragments(outputs);
    }
    ShadeFragment* structure = GenerateShaderOutputStucture(outputs, mDesc, mGraph, VYR_NAME_A("vertOutS"));
    if (!structure) {
        ObjModel::Warning(L"Failed to generate the vertex shader's output structure.");
        return false;
    }
    outputs.Clear();
    mGraph->SetRoot(structure->Output(VYR_NAME(L"vertOutS")) ? structure->Output(VYR_NAME(L"vertOutS"))
                                                             : structure->Output(0),
                    true, false);
    mDesc.roots->Clear();
    mDesc.roots->Add(mGraph->Output(0));
    return true;
}

void VertexShaderStage::AddInstanceFragments(AParameterSet& outputs) {
    AFragment* position = mCompiler.GeneratePositionInstanceFragment();
    if (!position) {
        return;
    }
    AutoPtr<AFragment> hold = position;
    mGraph->AddFragment(position);
    AutoPtr<AFragment> world = ObjModel::Factory().CreateAs<AFragment>(VYR_NAME(L"Pw"));
    if (world) {
        mGraph->AddFragment(world);
        FragmentGraph::Connect(position->Output(0), world->Input(VYR_NAME(L"Pm")));
    }
    for (AParameter* entry : outputs) {
        AFragment* owner = OwnerOf(entry);
        if (!owner || !dynamic_cast<OutParameter*>(entry)) {
            continue;
        }
        if (InParameter* pm = owner->Input(VYR_NAME(L"Pm"))) {
            FragmentGraph::Connect(position->Output(0), pm);
        }
        InParameter* pw = owner->Input(VYR_NAME(L"Pw"));
        if (world && pw && !pw->Connection()) {
            FragmentGraph::Connect(world->Output(0), pw);
        }
    }
    AutoPtr<AFragment> normal = mCompiler.GenerateNormalInstanceFragment();
    if (!normal) {
        return;
    }
    mGraph->AddFragment(normal);
    for (AParameter* entry : outputs) {
        AFragment* owner = OwnerOf(entry);
        if (!owner || !dynamic_cast<OutParameter*>(entry)) {
            continue;
        }
        if (InParameter* nm = owner->Input(VYR_NAME(L"Nm"))) {
            FragmentGraph::Connect(normal->Output(0), nm);
            continue;
        }
        for (int i = 0; i < owner->InputCount(); ++i) {
            InParameter* input = owner->Input(i);
            const std::wstring_view semantic = ViewOf(input ? input->Semantic() : nullptr);
            if (input && input->IsModelSpace() &&
                (CompareNoCase(semantic, L"tangent") == 0 || CompareNoCase(semantic, L"bitangent") == 0)) {
                mCompiler.SpliceInstancedVectorFragment(mGraph, input);
            }
        }
    }
}

bool VertexShaderStage::Analyze() {
    if (!mGraph) {
        return false;
    }
    if (!AnalyzeGraph(mGraph, mDesc)) {
        ObjModel::Warning(L"Failed to analyze the vertex shader graph.");
        return false;
    }
    mRequiredVertexFormat = GetVertexFormat();
    return mRequiredVertexFormat != nullptr;
}

AVertexFormat* VertexShaderStage::GetRequiredVertexFormat() {
    if (!mRequiredVertexFormat) {
        mRequiredVertexFormat = GetVertexFormat();
    }
    return mRequiredVertexFormat;
}

ReturnPtr<AVertexFormat> VertexShaderStage::GetVertexFormat() {
    AutoPtr<VertexFormat> format = new VertexFormat;
    const ADeviceCaps* caps = mCompiler.Device().Caps();
    const bool hlsl = !IsGLSL();
    for (AParameter* parameter : mDesc.inputs) {
        if (!parameter || dynamic_cast<OutParameter*>(parameter)) {
            continue;
        }
        EVertexFieldType type = FieldTypeOf(parameter->Type());
        const std::wstring lower = ToLower(ViewOf(parameter->Semantic()));
        const auto next = [&](EVertexFieldUsage usage) {
            return UsageOfSet(usage, format->NextUsageIndex(int(format->Fields().size()), usage));
        };
        using enum EVertexFieldUsage;
        EVertexFieldUsage usage = Named;
        int usageIndex = -1;
        UString* usageName = nullptr;
        const int numbered = NumberedSet(lower);
        if (lower == L"pm" || lower == L"position") {
            usage = next(Position);
        } else if (lower == L"nm" || lower == L"normal") {
            usage = next(Normal);
        } else if (lower == L"tangent") {
            usage = next(Tangent);
        } else if (lower == L"bitangent" || lower == L"binormal") {
            usage = next(Binormal);
        } else if (lower == L"color" || lower == L"color0" || lower == L"color1" || lower == L"c_dw") {
            usage = next(Color);
            type = EVertexFieldType::PackedColor;
        } else if (lower == L"fcolor" || lower == L"c_4f") {
            usage = next(Color);
            type = EVertexFieldType::Float4;
        } else if (lower == L"uvset" || lower == L"texcoord" || lower == L"texture") {
            usage = next(TexCoord);
            usageName = VYR_NAME(L"uvset");
        } else if (numbered >= 0) {
            usage = TexCoordUsage(numbered);
            usageIndex = numbered;
        } else if (lower == L"pointsize") {
            usage = next(PointSize);
        } else if (lower == L"blendindices") {
            usage = next(BlendIndices);
        } else if (lower == L"blendweights") {
            usage = next(BlendWeights);
        } else if (hlsl && lower.starts_with(L"zzzzinstanceposmtx") && lower.size() == 19 &&
                   lower[18] >= L'0' && lower[18] <= L'3') {
            const int limit = std::min(caps ? caps->MaxTexcoords() : 8, 16);
            const int set = limit - 4 + (lower[18] - L'0');
            usage = TexCoordUsage(set);
            usageIndex = set;
        } else {
            usageName = Intern(lower);
        }
        VertexField field = usage == Named ? VertexField(usageName, type, parameter->Name())
                                           : VertexField(usage, type, -1, 0, parameter->Name());
        if (usage != Named) {
            field.UsageIndex(usageIndex >= 0 ? usageIndex : UsageSet(usage));
            if (usageName) {
                field.UsageName(usageName);
            }
        }
        if (format->AddField(field) < 0) {
            return nullptr;
        }
    }
    if (format->HasNamedFields()) {
        format->ResolveNamedFields(false, AVertexFormat::EVtxFieldSupport::Full);
    }
    format->SortFields(AVertexFormat::EVtxFieldSupport::Full);
    AParameterSet ordered;
    int offset = 0;
    for (VertexField& field : format->Fields()) {
        field.Offset(offset);
        offset += SizeInWords(field.FieldType());
        AParameter* input = mDesc.inputs[mDesc.inputs.IndexOfName(field.FieldName())];
        if (!input) {
            continue;
        }
        input->Semantic(format->GetUsageName(field.FieldUsage()));
        ordered.Add(input);
        const EVertexFieldUsage base = BaseUsage(field.FieldUsage());
        if ((base == EVertexFieldUsage::Position || base == EVertexFieldUsage::Normal) &&
            !field.UsageName()) {
            field.FieldName(nullptr);
        }
    }
    mDesc.inputs.Clear();
    mDesc.inputs.Add(ordered);
    if (!mCompiler.Device().HasCaches()) {
        return ReturnPtr<AVertexFormat>(format.Get());
    }
    return mCompiler.Device().Caches().VertexFormats().Acquire(format.Get());
}

bool VertexShaderStage::Compile() {
    OutParameter* root = mDesc.Root();
    if (!root) {
        return false;
    }
    const bool compiled = CompileFragments(root, nullptr, FragmentGraph::NextTraversalID(), mDesc);
    DisconnectAutoConnection(mDesc);
    return compiled;
}

void VertexShaderStage::EmitInputStructure(StringBuilderA& out) {
    Generator().EmitStructure(mDesc, mDesc.inputStructName, mDesc.inputs, true, false, false, true, false,
                              out, mDesc.errors);
}

void VertexShaderStage::EmitFullSource() {
    OutParameter* root = mDesc.Root();
    if (!root) {
        return;
    }
    const ASourceGenerator& generator = Generator();
    StringBuilderA& out = mDesc.fullSource;
    out.Clear();
    generator.EmitSourceHeader(mDesc, nullptr, out);
    if (generator.UseInputStructure() && !IsGLSL() && mDesc.inputStructName) {
        if (mDesc.inputs.Count() > 0) {
            EmitInputStructure(out);
        } else {
            mDesc.inputStructName = nullptr;
        }
    }
    if (!IsGLSL()) {
        generator.EmitDeclarations(mDesc, out);
        generator.EmitGlobals(mDesc, out, mDesc.errors);
    }
    generator.EmitSubroutines(mDesc, out);
    out += "\r\n // Vertex Shader \r\n";
    generator.EmitEntryHead(mDesc, EShaderType::Vertex, root, nullptr, out);
    generator.EmitConstants(mDesc, out, mDesc.errors);
    out += "\r\n     // ShaderBody \r\n";
    out += mDesc.bodySource.View();
    generator.EmitEntryTail(EShaderType::Vertex, root, out, mDesc.errors);
    generator.EmitSourceFooter(mDesc, nullptr, out);
}

void VertexShaderStage::EmitGlobalSource(StringBuilderA& out) {
    if (!mDesc.Root()) {
        return;
    }
    if (mDesc.inputStructName) {
        EmitInputStructure(out);
    }
    Generator().EmitDeclarations(mDesc, out);
    Generator().EmitGlobals(mDesc, out, mDesc.errors);
}

void VertexShaderStage::EmitShaderEntrySource(StringBuilderA& out) {
    if (!mDesc.Root()) {
        return;
    }
    const ASourceGenerator& generator = Generator();
    const float version = generator.LanguageVersion();
    if (generator.Language() == VYR_NAME(L"HLSL")) {
        if (version >= 9.9999f) {
            out.Add("        SetVertexShader( CompileShader( ", ViewOf(mDesc.target), ", ",
                    ViewOf(mDesc.name), "() )); \r\n");
        } else {
            out.Add("        VertexShader = compile ", ViewOf(mDesc.target), " ", ViewOf(mDesc.name),
                    "(); \r\n");
        }
    } else if (IsGLSL()) {
        out += "        VertexShader ( in vertexInS , out vertOutS";
        if (version > 2.9f) {
            out += " VS_OUT";
        }
        out.Add(" ) = ", ViewOf(mDesc.name), ";\r\n");
    }
}

void VertexShaderStage::AddGLSLShaderOutPrefix(StringBuilderA& out) {
    out += "VS_OUT.";
}

UStringA* VertexShaderStage::GetInterpolantSource(ShadeFragment* fragment, SourceImplementation* impl,
                                                  int index) {
    if (!fragment || !impl) {
        return nullptr;
    }
    if (fragment->FragmentType() == EFragmentType::Interpolant) {
        return impl->AlternateSourceCount() > 0 ? impl->AlternateSource(index) : nullptr;
    }
    return impl->Source(index);
}

} // namespace Vyr::Devices
