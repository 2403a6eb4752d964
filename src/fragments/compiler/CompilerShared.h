#pragma once

// What the two fragment compilers share: the structures that carry values between stages, the vertex format
// of a vertex stage's inputs, and the small look-ups of the graph walks. Both call these, so that one graph
// gives the same structures, formats and texts whichever compiler runs.

#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/compiler/ShaderDesc.h"

#include <vector>

namespace Vyr::Devices {

class ASourceGenerator;
class AVertexFormat;
class AVirtualDevice;
class ShadeFragment;

namespace CompilerShared {

/// The index of the first output in `set` named `name`; -1 when there is none. Inputs are passed over.
int FindOutParam(const AParameterSet& set, UString* name);

/// Makes the outputs downstream of `from`, up to `to`, visitable again in the walk of `stamp`. Each fragment
/// is stamped once, whichever path reaches it.
void InvalidateIteration(AFragment* from, AFragment* to, int stamp);

/// The output that a selector passes on: the input at its selection value + 1, the selection read from the
/// enclosing graph's input of that name when there is one. Null when that input is missing or unfed; else
/// `chosen` is the input.
OutParameter* SelectorChoice(AFragment* selector, InParameter*& chosen);

/// A member output of a structure fragment, which the structure's local holds.
bool IsStructureMember(const OutParameter* output);
/// The local that sums a member over the lights of an accumulator.
void AppendMemberSum(const OutParameter* member, StringBuilderA& out);
/// Adds the member's value of this light to the sum of the lights before, declared with the first.
void AccumulateMember(const ASourceGenerator& generator, OutParameter* member, bool first, SShaderDesc& desc);
/// Puts each member's sum back into the member, once every light is written.
void StoreMemberSums(const ASourceGenerator& generator, const std::vector<OutParameter*>& members,
                     SShaderDesc& desc);

/// A structure fragment that splits `root`, a whole structure returned by a fragment that is no structure
/// fragment itself, into its members; added to `graph`. Null when `root` needs none.
OutParameter* ConnectStageOutputStructure(const ASourceGenerator& generator, OutParameter* root,
                                          SShaderDesc& desc, FragmentGraph& graph);

/// The structure fragment through which a stage hands `outputs` on to the next, added to `graph`, with
/// every output member connected to it. Values that the stage itself computes leave `outputs`. Null when
/// an entry is no fragment parameter or the structure cannot be made.
ShadeFragment* GenerateStageOutputStructure(const ASourceGenerator& generator, UString* deviceClass,
                                            bool clipPlanes, AParameterSet& outputs, SShaderDesc& desc,
                                            FragmentGraph* graph, UStringA* structName);

/// Notes the generator's input `read` and its first output as they are, unless a splice of this
/// compilation noted them already.
void NoteSplice(SSplicedVector& note, AFragment& generator, InParameter& read);
/// Puts back on the generator what `note` holds, and forgets it.
void RestoreSplice(SSplicedVector& note);

/// How the two compilers place the inputs that are no vertex-stream semantic of the table.
struct VertexFormatRules {
    /// The four instance-matrix rows take the last four texture coordinates of the device in HLSL.
    bool instanceRowsAtTop = false;
    /// The vertex stage's own system inputs make no field and follow the field inputs.
    bool systemInputsLast = false;
};

/// The vertex format that `inputs` need, shared with the device's format cache; `inputs` are put into the
/// order of its fields under their semantics. Null when the format refuses a field.
ReturnPtr<AVertexFormat> DeriveVertexFormat(AParameterSet& inputs, AVirtualDevice& device,
                                            const ASourceGenerator& generator, VertexFormatRules rules);

} // namespace CompilerShared
} // namespace Vyr::Devices
