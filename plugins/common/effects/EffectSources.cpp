/*
 * Turns source given as a buffer, a file or a list of records into a call of the effect text
 * reader, `ReadEffect` for a whole effect or `ReadStages` for separate stages. The text is
 * gathered first, through the system's file handler where a name is given; `OptionsFor` then
 * converts the macros and hands the reader `OpenInclude` for nested files. A file that cannot be
 * opened ends the read early with a result that names it. Texts travel as views, so the strings
 * behind them have to live until the reader returns.
 */
#include "common/effects/EffectSources.h"

#include "vyr/objects/OS.h"
#include "vyr/objects/Text.h"
#include "vyr/system/FileHandler.h"
#include "vyr/system/Sys.h"

#include <cstdio>
#include <memory>

namespace Vyr::Devices {
namespace {

using EffectText::IncludedFile;
using EffectText::ReadResult;

ReadResult Failure(std::string reason) {
    return {std::nullopt, std::move(reason)};
}

// The name goes in the message and again by itself, so a caller need not take the message apart.
ReadResult CannotRead(std::string_view file) {
    return {std::nullopt, std::string(file) + ": cannot read the file", std::string(file)};
}

// Empty when there is no file handler, when it finds nothing or when the file cannot be read. The
// result carries the path that was found, not the name asked for, so that includes can be looked
// up beside the real file.
std::optional<IncludedFile> OpenEffectFile(std::string_view name) {
    IFileHandler* files = Sys::FileHandler();
    const std::unique_ptr<KString> path(files ? files->FindFile(ToWide(name), EFileSearch::Effect) : nullptr);
    std::optional<std::string> text = path ? OS::ReadWholeFile(*path) : std::nullopt;
    return text ? std::optional(IncludedFile{ToUtf8(*path), std::move(*text)}) : std::nullopt;
}

/// Beside the including file first, then wherever effects are kept.
std::optional<IncludedFile> OpenInclude(std::string_view name, std::string_view includer) {
    // Keeps the slash: `fx/a.fx` gives `fx/`. Without a slash, npos + 1 wraps to 0 and the folder
    // is empty.
    const std::string_view folder = includer.substr(0, includer.find_last_of('/') + 1);
    std::optional<IncludedFile> beside = OpenEffectFile(std::string(folder).append(name));
    // With an empty folder the first attempt already used the bare name, so a second would repeat
    // it.
    return beside || folder.empty() ? beside : OpenEffectFile(name);
}

EffectText::ReadOptions OptionsFor(ShaderMacroSpan macros, std::string path) {
    EffectText::ReadOptions options{{}, std::move(path), OpenInclude};
    for (const ShaderMacro& macro : macros) {
        // A macro without a name is skipped; one without a definition counts as 1.
        if (macro.Name) {
            options.macros.push_back({macro.Name->Text(), macro.Definition ? macro.Definition->Text() : "1"});
        }
    }
    return options;
}

/// A buffer's size often includes the null that ends it.
std::string_view UpToNull(std::string_view text) {
    // Without a null, `find` gives npos and the whole text stays.
    return text.substr(0, text.find('\0'));
}

std::string_view TextOf(const ShaderSource& record) {
    if (!record.Text) {
        return {};
    }
    // A length of 0 or less means that the text ends at its null.
    return record.Length > 0 ? UpToNull({record.Text, static_cast<std::size_t>(record.Length)}) : record.Text;
}

/// A compute stage has nothing to add but its parameters, which a pixel stage brings as well.
EffectText::EStage StageOf(EShaderType type) {
    switch (type) {
        case EShaderType::Vertex: return EffectText::EStage::Vertex;
        case EShaderType::Hull: return EffectText::EStage::Hull;
        case EShaderType::Domain: return EffectText::EStage::Domain;
        case EShaderType::Geometry: return EffectText::EStage::Geometry;
        default: return EffectText::EStage::Pixel;
    }
}

ReadResult ReadRecords(std::span<const ShaderSource> records, const EffectText::ReadOptions& options) {
    if (records.empty()) {
        return Failure("there is no source");
    }
    // The first record alone decides the form: unless it is a stage, the records after it are
    // ignored.
    if (records.front().Kind != EShaderSourceKind::Stage) {
        return EffectText::ReadEffect(TextOf(records.front()), options);
    }
    std::vector<EffectText::StageText> stages;
    for (const ShaderSource& record : records) {
        stages.push_back({StageOf(record.Stage), TextOf(record), {}});
        for (const UStringA* entry : record.EntryNames) {
            stages.back().entryPoints.emplace_back(ViewOf(entry));
        }
    }
    return EffectText::ReadStages(stages, options);
}

} // namespace

ReadResult ReadEffectBuffer(std::string_view text, ShaderMacroSpan macros) {
    return EffectText::ReadEffect(UpToNull(text), OptionsFor(macros, {}));
}

ReadResult ReadEffectFile(const KString& file, ShaderMacroSpan macros) {
    const std::string name = ToUtf8(file);
    const std::optional<IncludedFile> opened = OpenEffectFile(name);
    return opened ? EffectText::ReadEffect(opened->text, OptionsFor(macros, opened->path)) : CannotRead(name);
}

ReadResult ReadEffectRecords(std::span<const ShaderSource> records, ShaderMacroSpan macros) {
    return ReadRecords(records, OptionsFor(macros, {}));
}

ReadResult ReadEffectRecords(std::span<const ShaderSourceFile> records, ShaderMacroSpan macros) {
    std::vector<IncludedFile> files;
    for (const ShaderSourceFile& record : records) {
        std::optional<IncludedFile> file = OpenEffectFile(TextOf(record));
        if (!file) {
            return CannotRead(TextOf(record));
        }
        files.push_back(std::move(*file));
    }
    // Copies of the records, in which the file name held in `Text` gives way to the file's
    // contents, while stage and entry points stay. `files` must not change from here on, because
    // the copies point into its strings.
    std::vector<ShaderSource> inMemory(records.begin(), records.end());
    for (std::size_t i = 0; i < files.size(); ++i) {
        inMemory[i].Text = files[i].text.c_str();
        // An empty file gives length 0, which `TextOf` reads up to the null of `c_str()`, so it
        // still comes out empty.
        inMemory[i].Length = static_cast<int>(files[i].text.size());
    }
    return ReadRecords(inMemory, OptionsFor(macros, files.empty() ? std::string() : files.front().path));
}

} // namespace Vyr::Devices
