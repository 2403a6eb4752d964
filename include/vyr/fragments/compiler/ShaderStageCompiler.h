#pragma once

#include "vyr/fragments/compiler/ShaderStage.h"
#include "vyr/objects/KString.h"

#include <array>

namespace Vyr::Devices {

class AVirtualDevice;
class IRenderEffect;
class ShaderStageSet;
struct ShaderMacro;

/// Turns one fragment graph, given by its root output, into one effect text with a program per GPU stage,
/// in HLSL or GLSL by the device's class. Made for one compile and used by one thread:
/// construct, `SetupShaderStages`, `Compile`, then `FxFullSource`, `Errors`, `ToFile` or `ToEffect`.
class VYR_DEVICES_API ShaderStageCompiler {
public:
    static constexpr int NUM_OF_SHADER_STAGES = 4;

    /// Holds one reference on the device.
    explicit ShaderStageCompiler(AVirtualDevice& device);
    ShaderStageCompiler(const ShaderStageCompiler&) = delete;
    ShaderStageCompiler& operator=(const ShaderStageCompiler&) = delete;
    virtual ~ShaderStageCompiler();

    /// Creates, links and analyses the stages, from the pixel stage backwards. `stageSet` may be null.
    /// Changes the graph behind `root`: hand it a copy, never a prototype.
    bool SetupShaderStages(OutParameter* root, ShaderStageSet* stageSet, UStringA* name);
    /// Compiles every stage and writes their full texts.
    bool Compile();
    /// Rebuilds and answers the whole effect text.
    StringBuilderA& FxFullSource();
    /// The errors that the stages gathered, in slot order.
    StringBuilderA& Errors();
    /// Null for a type without a stage.
    UStringA* ShaderName(EShaderType type) const;
    void ClearFullSource();
    void ClearErrors();
    AVertexFormat* GetRequiredVertexFormat() const;
    EPrimitiveType GetRequiredPrimitiveType(EPrimitiveType type) const;
    /// Writes the effect text to `folder` + `fileName`; without a file name, to a file named after the pixel
    /// stage. False when nothing could be written completely.
    bool ToFile(const KString* folder, const KString* fileName);
    /// The device's effect from the text; null, after a dump into the error folder, when it fails.
    IRenderEffect* ToEffect(const ShaderMacro* macros, unsigned macroCount);

    /// @name What the stages read
    /// @{
    AVirtualDevice& Device() const { return *mDevice; }
    ASourceGenerator* SourceWriter() const { return mGenerator; }
    OutParameter* PositionFragment() const { return mPositionOutput; }
    bool UseInstanceDraw() const { return mInstanced; }
    void UseInstanceDraw(bool on) { mInstanced = on; }
    /// A new "InstancedNormalWM" fragment unless one is set; null when the class factory has none.
    AFragment* GenerateNormalInstanceFragment();
    /// A new "InstancedPosition" fragment unless one is set; null when the class factory has none.
    AFragment* GeneratePositionInstanceFragment();
    /// Null leaves the current generator in place.
    void SetInstancedVectorGenerator(AFragment* fragment);
    void SetInstancedNormalGenerator(AFragment* fragment);
    void SetInstancedPositionGenerator(AFragment* fragment);
    /// Computes the vector that feeds `input` per instance. What it renames on a set generator is put back
    /// when the stages go, at the next set-up or with the compiler.
    void SpliceInstancedVectorFragment(FragmentGraph* graph, InParameter* input);
    AShaderStage* Stage(int slot) const {
        return slot >= 0 && slot < NUM_OF_SHADER_STAGES ? mStages[slot] : nullptr;
    }
    /// @}

    /// @name Process-wide settings, changed only under the compile lock
    /// @{
    /// The folder for the texts of failed effects, ending with a separator; empty writes none. A folder that
    /// the file handler does not know leaves the setting as it was.
    static KString ErrorOutputDirectory();
    static void ErrorOutputDirectory(const KString& folder);
    static bool IncludePlaneClipping();
    static void IncludePlaneClipping(bool on);
    /// @}

    /// A name that can stand as a file name: path separators and control characters become "_", and it is
    /// shortened to fit.
    static KString SafeFileName(std::wstring_view name);
    /// The same followed by `extension`, which stays whole: the name is shortened so that both fit.
    static KString SafeFileName(std::wstring_view name, std::wstring_view extension);

protected:
    void ClearShaderStages();

private:
    void SetStage(int slot, AShaderStage* stage);
    void PruneDuplicates();
    bool WriteText(const KString& path);

    AVirtualDevice* mDevice;
    OutParameter* mPositionOutput = nullptr;
    AutoPtr<AFragment> mPositionHolder; // Keeps the stage set's position copy alive.
    ASourceGenerator* mGenerator = nullptr;
    bool mInstanced = false;
    AutoPtr<AFragment> mInstancedPosition;
    AutoPtr<AFragment> mInstancedNormal;
    AutoPtr<AFragment> mInstancedVector;
    /// What a splice changed on the set vector generator, put back when the stages go.
    SSplicedVector mSplicedVector;
    StringBuilderA mFullSource{256};
    StringBuilderA mErrors{256};
    std::array<AShaderStage*, NUM_OF_SHADER_STAGES> mStages{};
};

} // namespace Vyr::Devices
