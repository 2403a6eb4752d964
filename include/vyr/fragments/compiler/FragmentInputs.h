#pragma once

#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/system/Types.h"

namespace Vyr::Devices {

/// What a stage makes of a fragment input that nothing feeds.
enum class EInputParseCode {
    EUnknownInput = 0, ///< Not a default input: the stage treats it as an ordinary unfed input.
    EVaryingInput = 1, ///< Arrives as an input of the stage.
    EAutoInput = 2,    ///< The stage computes it, with the library fragment of that name.
};

/// The default inputs of each shader stage: the names and semantics by which a fragment input is supplied by
/// the stage rather than by another fragment. Beside them, the host's map between the names of values before
/// tessellation and the names under which the domain stage receives them, and the multi-draw fragment of a
/// per-object matrix.
///
/// Every table is process-wide and built on first need. Nothing here takes a lock: building, the host's
/// changes and `UninitializeAll` must not meet another thread that uses the tables.
class VYR_DEVICES_API FragmentInputs {
public:
    /// Builds every table that is not built yet.
    FragmentInputs() { InitializeAll(); }

    /// Empties the six tables; the next need builds them again. The domain name map keeps its pairs.
    static void UninitializeAll();

    /// @name The tables, each built when it is first asked for
    /// @{
    static AParameterSet& VertexInputs();
    static AParameterSet& GeometryInputs();
    static AParameterSet& PixelInputs();
    static AParameterSet& HullInputs();
    static AParameterSet& HullConstantInputs();
    static AParameterSet& DomainInputs();
    /// @}

    /// Classifies an input for a stage. A row found by name gives the input its varying flag, semantic,
    /// name and activation function; one found by semantic only the flag and the activation function.
    /// `deviceSuffix`, the class name of the compiling device, is tried after the input's name first, so that
    /// a device may have a row of its own. Neither pointer may be null.
    static EInputParseCode ParseInput(EShaderType stage, AParameter* input, UString* deviceSuffix);

    /// A host's row, for the vertex, geometry, pixel, hull or domain stage; any other stage, or a name that
    /// the table has, changes nothing. The built-in rows still follow behind it when the table is first
    /// needed, so the host's row takes precedence.
    static void AddDefaultInput(AParameter* input, EShaderType stage);
    /// Removes this very row, by identity.
    static void RemoveDefaultInput(AParameter* input, EShaderType stage);

    /// @name The domain input-name map, which only the host fills
    /// @{
    /// Appends; a second pair of one real name stays hidden behind the first.
    static void AddDomainInputNameMap(UString* realName, UString* domainName);
    /// Removes the first pair of that real name; false when there is none.
    static bool RemoveDomainInputNameMap(UString* realName);
    static void ClearDomainInputNameMap();
    /// Null when no pair has the name.
    static UString* FindDomainInputName(UString* realName);
    static UString* FindRealInputNameByDomainName(UString* domainName);
    /// @}

    /// The multi-draw fragment that stands for a per-object matrix semantic, in any letter case; null for
    /// another semantic.
    static UString* GetMultiDrawFragName(UString* semantic);

protected:
    static void InitializeAll();
    static void CreateDefaultVertexInputs();
    static void CreateDefaultGeometryInputs();
    static void CreateDefaultPixelInputs();
    static void CreateDefaultHullInputs();
    static void CreateDefaultHullConstantInputs();
    static void CreateDefaultDomainInputs();
};

} // namespace Vyr::Devices
