#pragma once

#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/List.h"
#include "vyr/system/Types.h"

namespace Vyr::Devices {

class AFragment;
class InParameter;
class OutParameter;

/// One local variable of a generated body: the value of the output `name` of the fragment `fragmentUID`.
/// The generator names it "v_" + name + UID, or "s_" + name + UID for a structure fragment.
struct SLocalDesc {
    UString* name = nullptr;
    int fragmentUID = 0;
    /// The consumers that have not read the local yet. Nothing is decided by it.
    int refCount = 0;

    bool operator==(const SLocalDesc&) const = default;
};

/// What splicing the instanced vector generator changes on it: the name and semantic of the input that
/// takes the spliced input's, and the semantic of its output. A generator that a material sets serves each
/// of its compilations, so a compiler notes these before its first splice and puts them back when the
/// compilation ends. The generator is held, so that it can be put back whatever replaced it meanwhile.
struct SSplicedVector {
    AutoPtr<AFragment> generator;
    InParameter* input = nullptr;
    UString* name = nullptr;
    UString* inputSemantic = nullptr;
    OutParameter* output = nullptr;
    UString* outputSemantic = nullptr;
};

/// Contiguous, in the order of insertion.
using LocalList = _ArrayList<SLocalDesc>;
/// Interned texts, compared by identity.
using UStringAList = _ArrayList<UStringA*>;

/// The working record of the compilation of one shader stage: what the traversal of the fragment graph finds
/// the stage needs, and the texts that the source generator writes from it. Owned by value by its compiler.
struct VYR_DEVICES_API SShaderDesc {
    explicit SShaderDesc(EShaderType stage);
    SShaderDesc(const SShaderDesc&) = delete;
    SShaderDesc& operator=(const SShaderDesc&) = delete;
    ~SShaderDesc();

    /// Starts a compilation of the stage. The name, the target, the input structure's name, the constants,
    /// `headerSource` and `namedChannelCount` stay as they are.
    void Reset();
    /// Makes the root the only entry of `roots`; null leaves it empty.
    void SetRoot(OutParameter* root);
    /// The stage's result; null when there is none.
    OutParameter* Root() const;

    /// @name The locals table
    /// @{
    /// True when the output had no local yet and the caller must declare one; the entry starts with the
    /// output's connection count.
    bool addLocal(OutParameter* output);
    /// The same for an explicit name and fragment, with a count of 0.
    bool addLocal(UString* name, int fragmentUID);
    /// One consumer has read the output's local. A null output or one without a local changes nothing.
    void releaseLocal(OutParameter* output);
    /// Forgets the output's local; the later entries keep their order.
    void freeLocal(OutParameter* output);
    /// Appends without looking for an equal entry; nothing when the table cannot grow.
    void AppendLocal(const SLocalDesc& local);
    /// The entry of an output's local; null when it has none.
    const SLocalDesc* FindLocal(UString* name, int fragmentUID) const;
    /// @}

    /// `roots`[0] is the root of the stage; in the geometry stage `roots`[1] is the output stream.
    AutoPtr<AParameterSet> roots;
    EShaderType type;
    UStringA* name = nullptr;
    UStringA* target = nullptr;
    /// Varying inputs from the vertex stream or the previous stage, and outputs of that stage read here.
    AParameterSet inputs;
    /// The first output of every fragment that the traversal made to supply a stage input.
    AParameterSet generatedInputs;
    /// Uniforms: unconnected, non-varying inputs and textures.
    AParameterSet globals;
    /// Unconnected inputs flagged as constant parameters.
    AParameterSet constants;
    LocalList locals;
    /// Structure declarations, each text once.
    UStringAList declarations;
    /// The functions of the fragments that the stage calls, each text once.
    UStringAList subroutines;
    /// Null when the stage has no input structure.
    UStringA* inputStructName = nullptr;
    /// Cleared with the others; no compiler writes into it.
    StringBuilderA spareSource{kTextCapacity};
    /// The statements of the entry function.
    StringBuilderA bodySource{kTextCapacity};
    /// The interface text that GLSL stages share: structures, declarations and globals.
    StringBuilderA headerSource{kTextCapacity};
    StringBuilderA fullSource{kTextCapacity};
    StringBuilderA errors{kTextCapacity};
    int textureCount = 0;
    /// At most 16 are ever used.
    int namedChannelCount = 0;

private:
    static constexpr int kTextCapacity = 256;

    int IndexOfLocal(UString* name, int fragmentUID) const;
};

/// Drops from a later stage the declarations, the subroutines (unless `keepSubroutines`) and the globals that
/// an earlier stage has already, so that a shared text is written once.
VYR_DEVICES_API void pruneDuplicates(const SShaderDesc& earlier, SShaderDesc& later, bool keepSubroutines);

} // namespace Vyr::Devices
