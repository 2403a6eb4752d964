// The texts of the single-pass compiler: the full source of each compiled stage and the effect text that
// joins them in pipeline order and ends with the technique.

#include "fragments/compiler/CompilerShared.h"
#include "fragments/compiler/GeneratorSupport.h"
#include "vyr/fragments/compiler/FragmentCompiler.h"
#include "vyr/fragments/compiler/SourceGenerator.h"

#include <string>

namespace Vyr::Devices {

using namespace Generator;

namespace {

// Builds the text of a compile in two steps. emitFullSource turns one stage's record into that
// stage's full source, and FxFullSource joins the finished stage texts and adds the technique, so
// it has to run after the stages are emitted. A stage takes part if its record has a root. The
// steps also share the hull record: the domain stage reads its patch shape from there, so the
// hull's inputs must be in place before the domain is emitted.
bool Present(const SShaderDesc& desc) {
    return desc.Root() != nullptr;
}

/// The text of the parameter of `semantic` among `inputs`, or `fallback` when there is none.
std::string TextOfSemantic(const AParameterSet& inputs, const wchar_t* semantic, const char* fallback) {
    const int at = inputs.IndexOfSemantic(Intern(semantic));
    if (at < 0) {
        return fallback;
    }
    const KString* value = inputs[at]->AsString();
    // A parameter that exists but holds no string gives empty text; the fallback is for a missing
    // parameter.
    return value ? ToUtf8(value->View()) : std::string();
}

/// Whether the hull's patches are triangles: its "domain" parameter, else its count of control points.
bool TriangleDomain(const SShaderDesc& hull, const OutParameter* controlPoints) {
    const int at = hull.inputs.IndexOfSemantic(VYR_NAME(L"domain"));
    if (at >= 0) {
        const KString* value = hull.inputs[at]->AsString();
        // A "domain" parameter settles the matter alone: any value but "tri", or no string at all,
        // means quads, whatever the number of control points.
        return value && value->View() == L"tri";
    }
    // Three control points give triangles and four give quads. With no root to count from,
    // triangles are assumed.
    return !(controlPoints && controlPoints->ArraySize() > 3);
}

// With the name domain and the value tri this writes [domain("tri")] and a line end.
void AppendQuotedAttribute(StringBuilderA& out, const char* name, std::string_view value) {
    out.Add("[", name, "(\"", value, "\")]\r\n");
}

} // namespace

const OutParameter* FragmentCompiler::ControlPointRoot() const {
    // In a pipeline the hull stage is rooted at "hullOutS", which the hull root's record fills; a hull
    // compiled alone is rooted at its own fragment.
    const OutParameter* root = mHullDesc.Root();
    // Null when the hull record has no root, even if mHullRoot is set, so callers have to check.
    return mHullRoot && root && IsStructure(root->Parent()) ? mHullRoot : root;
}

// Finds the name under which the hull's fragment takes the control point number, by looking for
// the input with that system semantic. The first match wins; null means there is no hull or it has
// no such input.
UString* FragmentCompiler::ControlPointIndex() const {
    const OutParameter* root = ControlPointRoot();
    const AFragment* hull = root ? root->Parent() : nullptr;
    for (int i = 0; hull && i < hull->InputCount(); ++i) {
        const InParameter* input = hull->Input(i);
        if (input && input->Semantic() == VYR_NAME(L"SV_OutputControlPointID")) {
            return input->Name();
        }
    }
    return nullptr;
}

// Rebuilds the stage's text from scratch, so it can be called again for the same record. The order
// matters because shader code must declare a name before using it: structure, declarations and
// globals come first, then subroutines, then the entry function.
void FragmentCompiler::emitFullSource(SShaderDesc& desc, bool /*fullEffect*/) {
    const ASourceGenerator& generator = *mGenerator;
    StringBuilderA& out = desc.fullSource;
    out.Clear();
    UString* language = generator.Language();
    const bool glsl = language == VYR_NAME(L"GLSL");
    const bool hlsl = language == VYR_NAME(L"HLSL");
    const EShaderType type = desc.type;

    if (glsl && (type == EShaderType::Hull || type == EShaderType::Domain)) {
        // Taken from the hull record for the domain stage too, so both stages agree on the patch
        // shape.
        const int patchSize = TriangleDomain(mHullDesc, ControlPointRoot()) ? 3 : 4;
        if (type == EShaderType::Hull) {
            out.Add("\r\npatchsize ", patchSize, "\r\n");
        } else if (patchSize == 3) {
            out += "tesparams (triangles, equal_spacing, ccw);\r\n";
        }
    }
    generator.EmitSourceHeader(desc, nullptr, out);
    if (generator.UseInputStructure() && !glsl && desc.inputStructName &&
        (type == EShaderType::Vertex || type == EShaderType::Geometry || type == EShaderType::Pixel)) {
        if (desc.inputs.Count() > 0) {
            // Clipping is passed on for the pixel structure alone, and only while the process-wide
            // switch is on.
            const bool clip = type == EShaderType::Pixel && IncludePlaneClipping();
            generator.EmitStructure(desc, desc.inputStructName, desc.inputs, true, clip, false, true, false,
                                    out, desc.errors);
        } else {
            // No structure was written, so the name is dropped before the record goes to the entry
            // head, which could otherwise refer to a type that does not exist.
            desc.inputStructName = nullptr;
        }
    }
    if (!glsl) {
        generator.EmitDeclarations(desc, out);
        generator.EmitGlobals(desc, out, desc.errors);
    }
    generator.EmitSubroutines(desc, out);
    out += CompilerShared::SectionComment(type);

    OutParameter* root = desc.Root();
    // Stages other than the pixel stage pass a null result semantic to the entry head.
    UStringA* resultSemantic =
        type == EShaderType::Pixel && root ? CompilerShared::PixelResultSemantic(generator, *root) : nullptr;
    if (hlsl && type == EShaderType::Hull) {
        const OutParameter* controlPoints = ControlPointRoot();
        const int maxAt = desc.inputs.IndexOfSemantic(VYR_NAME(L"maxtessfactor"));
        // Optional, to keep a missing parameter apart from one whose text is empty.
        std::optional<std::string> reduction;
        if (desc.inputs.IndexOfSemantic(VYR_NAME(L"insidereduction")) >= 0) {
            reduction = TextOfSemantic(desc.inputs, L"insidereduction", "");
        }
        // HLSL attributes belong directly before the function they describe, so these are written
        // just ahead of the entry head. Missing parameters fall back to integer partitioning, a
        // factor of 64, which is the largest HLSL allows, and clockwise triangles.
        CompilerShared::AppendHullAttributes(
            out,
            {.triangles = TriangleDomain(desc, controlPoints),
             .partitioning = TextOfSemantic(desc.inputs, L"partitioning", "integer"),
             .maxTessFactor = maxAt >= 0 ? desc.inputs[maxAt]->AsInt() : 64,
             .outputTopology = TextOfSemantic(desc.inputs, L"outputtopology", "triangle_cw"),
             .insideReduction = reduction,
             .controlPoints = controlPoints ? int(controlPoints->ArraySize()) : 0,
             .hull = controlPoints && controlPoints->Parent() ? controlPoints->Parent()->Name() : nullptr});
    } else if (hlsl && type == EShaderType::Domain) {
        // Uses the hull's record, not the domain's own, so that the two attributes match.
        AppendQuotedAttribute(out, "domain", TriangleDomain(mHullDesc, ControlPointRoot()) ? "tri" : "quad");
    }
    generator.EmitEntryHead(desc, type, root, resultSemantic, out);
    // A GLSL patch-constant function has no entry of its own: the hull stage calls it.
    const bool bodiless = glsl && type == EShaderType::HullConstant;
    if (!bodiless) {
        generator.EmitConstants(desc, out, desc.errors);
    }
    if (hlsl && type == EShaderType::Domain) {
        CompilerShared::AppendPatchArrays(desc, out);
    }
    if (!bodiless) {
        CompilerShared::AppendEntryBody(generator, desc, type, root, out);
    }
    generator.EmitSourceFooter(desc, nullptr, out);
}

// Joins what the stage records hold at the moment and emits no stage itself. The result is the
// member mEffectText, so the next call overwrites the text behind an earlier reference.
StringBuilderA& FragmentCompiler::FxFullSource() {
    StringBuilderA& text = mEffectText;
    text.Clear();
    const ASourceGenerator& generator = *mGenerator;
    UString* language = generator.Language();
    const float version = generator.LanguageVersion();
    const bool glsl = language == VYR_NAME(L"GLSL");
    const bool hlsl = language == VYR_NAME(L"HLSL");
    // Hull and domain work as a pair: with one of them missing, the source of neither is appended.
    const bool tessellation = Present(mHullDesc) && Present(mDomainDesc);
    const bool geometry = Present(mGeometryDesc);
    const auto name = [](const SShaderDesc& desc) { return ViewOf(desc.name); };

    // One part of each stage between the vertex and the pixel stage, each followed by a line end; an
    // absent tessellation stage leaves its line end.
    const auto appendLaterStages = [&](StringBuilderA SShaderDesc::*part) {
        if (tessellation) {
            // The patch-constant part precedes the hull because the GLSL hull stage calls that
            // function, and GLSL needs a function declared before its call.
            for (const SShaderDesc* desc : {&mHullConstantDesc, &mHullDesc, &mDomainDesc}) {
                if (Present(*desc)) {
                    text += (desc->*part).View();
                }
                text += "\r\n";
            }
        }
        if (geometry) {
            text += (mGeometryDesc.*part).View();
            text += "\r\n";
        }
    };

    text.Add("//\r\n// Compiled Fragment: ", name(mPixelDesc), "\r\n//\r\n\r\n");
    if (glsl) {
        // GLSL accepts a version line only ahead of other code, with comments allowed before it,
        // and only once. Multi-draw therefore takes precedence: its 430 already includes
        // tessellation, so 410 is written for tessellation without multi-draw.
        if (mUseMultiDraw) {
            text += "#version 430\r\n";
            text += "#extension GL_ARB_shader_draw_parameters : true\r\n\r\n";
        }
        if (tessellation && !mUseMultiDraw) {
            text += "#version 410\r\n";
        }
        // The headers of the later stages all come before the first stage body.
        appendLaterStages(&SShaderDesc::headerSource);
        text += mPixelDesc.headerSource.View();
        text += "\r\n";
    }
    text += mVertexDesc.fullSource.View();
    text += "\r\n";
    appendLaterStages(&SShaderDesc::fullSource);
    text += mPixelDesc.fullSource.View();
    text += "\r\n\r\n/////////////////////// Techniques /////// \r\n";

    // False for any language but HLSL, whatever its version number.
    const bool modern = hlsl && TakesHLSL10Form(version);
    CompilerShared::AppendTechniqueHead(text, glsl, modern, tessellation);
    if (glsl) {
        const auto pass = [&](const CompilerShared::StagePass& stage, const SShaderDesc& desc) {
            CompilerShared::AppendGLSLTechniqueStage(text, stage, version, name(desc));
        };
        if (Present(mVertexDesc)) {
            pass(CompilerShared::kVertexPass, mVertexDesc);
        }
        if (Present(mHullDesc)) {
            pass(CompilerShared::kHullPass, mHullDesc);
        }
        if (Present(mDomainDesc)) {
            pass(CompilerShared::kDomainPass, mDomainDesc);
        }
        if (geometry) {
            pass(CompilerShared::kGeometryPass, mGeometryDesc);
        }
        if (Present(mPixelDesc)) {
            pass(CompilerShared::kPixelPass, mPixelDesc);
            text += "    }\r\n}\r\n";
        }
        return text;
    }

    const auto pass = [&](const CompilerShared::StagePass& stage, const SShaderDesc& desc) {
        CompilerShared::AppendTechniqueStage(text, stage, desc, version);
    };
    // Stage passes are written for HLSL alone; another non-GLSL language gets the technique's head
    // and tail without them.
    if (Present(mVertexDesc) && hlsl) {
        pass(CompilerShared::kVertexPass, mVertexDesc);
    }
    if (tessellation && hlsl) {
        pass(CompilerShared::kHullPass, mHullDesc);
        // The limit sits just under 11 so that a float slightly below 11.0 still counts, while
        // 10.0 does not.
        pass(CompilerShared::kDomainPass, mDomainDesc);
    } else if (!tessellation && version >= 10.9999f) {
        text += CompilerShared::kNoTessellationStages;
    }
    if (geometry && hlsl) {
        // Without a geometry stage, the HLSL 10 form gets a fixed text in its place and older
        // forms get nothing.
        pass(CompilerShared::kGeometryPass, mGeometryDesc);
    } else if (!geometry && modern) {
        text += CompilerShared::kNoGeometryStage;
    }
    if (Present(mPixelDesc) && hlsl) {
        pass(CompilerShared::kPixelPass, mPixelDesc);
    }
    text += CompilerShared::kTechniqueTail;
    return text;
}

} // namespace Vyr::Devices
