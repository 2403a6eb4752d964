#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/List.h"

#include <string>
#include <string_view>

namespace Vyr::Devices {

/// Splits an effect's text into plain shader code and a description of its techniques, and lists the headers
/// it includes. It compiles nothing and evaluates no directive. A technique begins a line other than the
/// first:
///
///     technique Main {
///         pass P0 { VertexShader vsMain; PixelShader psMain; }
///     }
///
/// Parsing a second text adds to what the first gave. The time is linear in the size of the text.
class VYR_DEVICES_API VyrShaderParser {
public:
    /// One entry point per pass; the empty name where a pass has none for the stage.
    using EntryPoints = _ArrayList<UStringA*>;

    struct TechInfo {
        std::string name;
        unsigned passCount = 0;
        /// For the vertex, geometry, pixel, hull, domain and compute stages.
        _ArrayList<EntryPoints> stages;
    };

    /// Appends the text without its comments and techniques to `output`. False when no technique is known
    /// afterwards, or at once at a technique without a pass. That one stays listed, though not counted, until
    /// the next call.
    bool Parse(const std::string& source, std::string& output);

    /// Lists the ".hlsli" files that the text includes, depth first and each once, reading them from `folder`
    /// followed directly by the name as it is written. False, after an error, if any cannot be opened.
    bool ParseHeaders(const std::string& source, const std::string& folder);

    /// Sets `output` to the text without comments. Quotes are not recognised, and an unfinished comment takes
    /// the rest of the text.
    static void ParseComments(const std::string& source, std::string& output);

    _ArrayList<TechInfo> GetTechniques() const { return mTechniques; }
    unsigned GetTechniqueCount() const { return mTechniqueCount; }
    /// The first technique of exactly that name, or -1.
    int GetTechniqueIndex(std::string_view name) const;

    // An index without a technique gives no passes.
    unsigned GetPassCount(int technique) const;
    EntryPoints GetVSEntryPoints(int technique) const { return GetEntryPoints(technique, kVertex); }
    EntryPoints GetGSEntryPoints(int technique) const { return GetEntryPoints(technique, kGeometry); }
    EntryPoints GetPSEntryPoints(int technique) const { return GetEntryPoints(technique, kPixel); }
    EntryPoints GetHSEntryPoints(int technique) const { return GetEntryPoints(technique, kHull); }
    EntryPoints GetDSEntryPoints(int technique) const { return GetEntryPoints(technique, kDomain); }
    EntryPoints GetCSEntryPoints(int technique) const { return GetEntryPoints(technique, kCompute); }

    const _ArrayList<std::string>* GetHeaders() const { return &mHeaders; }

private:
    enum Stage { kVertex, kGeometry, kPixel, kHull, kDomain, kCompute, kStageCount };

    bool BeginTechnique(std::string_view name);
    /// Adds a pass to the technique that was begun last.
    bool ProcessShaderEntry(std::string_view passBody);
    EntryPoints GetEntryPoints(int technique, Stage stage) const;

    unsigned mTechniqueCount = 0;
    _ArrayList<TechInfo> mTechniques;
    _ArrayList<std::string> mHeaders;
};

} // namespace Vyr::Devices
