/*
 * Keeps the working record of one shader stage: its roots, its input and global sets, its text
 * buffers and the table of local variables. A stage calls Reset before it fills the record anew,
 * then sets the roots. Locals are keyed by name and owning fragment UID, so equal names in two
 * fragments stay apart; they are added, counted down and removed in separate steps. When two
 * stages share one source, pruneDuplicates takes from the later record what the earlier one
 * already declares.
 */
#include "vyr/fragments/compiler/ShaderDesc.h"

#include "vyr/fragments/Fragment.h"

namespace Vyr::Devices {
namespace {

int OwnerUID(const OutParameter& output) {
    const AFragment* owner = output.Parent();
    return owner ? static_cast<int>(owner->FragmentUID()) : 0;
}

void Empty(StringBuilderA& text) {
    text.Clear();
}

/// Removes from `later` every text that `earlier` holds too.
void PruneTexts(const UStringAList& earlier, UStringAList& later) {
    for (int i = earlier.Count() - 1; i >= 0; --i) {
        // Takes out one match per earlier text: with A, B earlier and B, C later, C remains.
        const int index = later.IndexOf(earlier[i]);
        if (index >= 0) {
            later.RemoveAt(index);
        }
    }
}

} // namespace

SShaderDesc::SShaderDesc(EShaderType stage) : type(stage) {}

SShaderDesc::~SShaderDesc() = default;

// Name, target, stage type and input structure name are not touched; the caller sets those it
// wants changed.
void SShaderDesc::Reset() {
    SetRoot(nullptr);
    Empty(spareSource);
    Empty(bodySource);
    Empty(fullSource);
    Empty(errors);
    inputs.Clear();
    generatedInputs.Clear();
    globals.Clear();
    locals.SetCount(0);
    declarations.Clear();
    subroutines.Clear();
    textureCount = 0;
}

void SShaderDesc::SetRoot(OutParameter* root) {
    if (!roots) {
        roots = new AParameterSet;
    }
    roots->Clear();
    if (root) {
        roots->Add(root);
    }
}

// Null until a root set exists; callers test the result before they use it.
OutParameter* SShaderDesc::Root() const {
    return roots ? static_cast<OutParameter*>((*roots)[0]) : nullptr;
}

int SShaderDesc::IndexOfLocal(UString* localName, int fragmentUID) const {
    for (int i = 0; i < locals.Count(); ++i) {
        // Names are compared as pointers, so equal texts match only if they are the same interned
        // string.
        if (locals[i].name == localName && locals[i].fragmentUID == fragmentUID) {
            return i;
        }
    }
    return -1;
}

const SLocalDesc* SShaderDesc::FindLocal(UString* localName, int fragmentUID) const {
    const int index = IndexOfLocal(localName, fragmentUID);
    return index >= 0 ? &locals[index] : nullptr;
}

bool SShaderDesc::addLocal(OutParameter* output) {
    // A local stands for the value of one fragment's output: a loose output names none.
    if (!output || !output->Parent() || IndexOfLocal(output->Name(), OwnerUID(*output)) >= 0) {
        return false;
    }
    // The count starts at the number of readers: an output with three connections starts at 3 and
    // reaches 0 after three releaseLocal calls. The entry itself stays until freeLocal.
    AppendLocal({output->Name(), OwnerUID(*output), output->ConnectionCount()});
    return true;
}

bool SShaderDesc::addLocal(UString* localName, int fragmentUID) {
    if (!localName || IndexOfLocal(localName, fragmentUID) >= 0) {
        return false;
    }
    // A local added by name has no output whose readers could be counted, so it starts at 0.
    AppendLocal({localName, fragmentUID, 0});
    return true;
}

void SShaderDesc::releaseLocal(OutParameter* output) {
    if (!output) {
        return;
    }
    const int index = IndexOfLocal(output->Name(), OwnerUID(*output));
    if (index >= 0) {
        --locals[index].refCount;
    }
}

void SShaderDesc::freeLocal(OutParameter* output) {
    if (!output) {
        return;
    }
    const int index = IndexOfLocal(output->Name(), OwnerUID(*output));
    if (index >= 0) {
        locals.RemoveAt(index);
    }
}

void SShaderDesc::AppendLocal(const SLocalDesc& local) {
    locals.Add(local);
}

void pruneDuplicates(const SShaderDesc& earlier, SShaderDesc& later, bool keepSubroutines) {
    PruneTexts(earlier.declarations, later.declarations);
    if (!keepSubroutines) {
        PruneTexts(earlier.subroutines, later.subroutines);
    }
    for (int e = earlier.globals.Count() - 1; e >= 0; --e) {
        UString* globalName = earlier.globals[e]->Name();
        // Backwards, so that a removal does not shift the entries still to be checked.
        for (int l = later.globals.Count() - 1; l >= 0; --l) {
            if (later.globals[l]->Name() == globalName) {
                later.globals.RemoveAt(l);
            }
        }
    }
}

} // namespace Vyr::Devices
