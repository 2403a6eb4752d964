#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Attachable.h"
#include "vyr/objects/List.h"
#include "vyr/objects/math/Box.h"
#include "vyr/objects/math/Vector.h"

#include <vector>

namespace Vyr::Devices {

class IBaseRaster;

/// A rectangle of an atlas, in texels, with the marks by which its client finds it again.
class VYR_DEVICES_API Chart : public AUniqueName,
                              public IClone,
                              public IBaseInterface,
                              public AAttachable,
                              public NetObjectCountImpl<Chart> {
public:
    VYR_COUNTED(Chart)

    static UString* InterfaceID() { return VYR_NAME(L"Chart"); }
    void* GetInterface(UString* id) override { return id == InterfaceID() ? this : nullptr; }
    UString* ClassName() const override { return InterfaceID(); }

    Chart();
    Chart(UString* name, const vec2<int>& origin, const vec2<int>& size, int userID, void* userData);

    Chart* Clone() const override;
    bool operator==(const Chart& other) const;

    const vec2<int>& Origin() const { return mOrigin; }
    void Origin(const vec2<int>& origin) { mOrigin = origin; }
    const vec2<int>& Size() const { return mSize; }
    void Size(const vec2<int>& size) { mSize = size; }
    int UserID() const { return mUserID; }
    void UserID(int id) { mUserID = id; }
    void* UserData() const { return mUserData; }
    void UserData(void* data) { mUserData = data; }

    /// The chart's rectangle in texels.
    _Box2 Viewport() const;
    /// The chart's rectangle as fractions of an atlas of the given size.
    _Box2 UV(const vec2<int>& atlasSize) const;

private:
    vec2<int> mOrigin{0, 0};
    vec2<int> mSize{0, 0};
    int mUserID = 0;
    void* mUserData = nullptr;
};

using ChartList = _ArrayList<Chart, NoLifetime>;

/// Divides a raster into charts, each surrounded by a guard band of unused texels.
///
/// Charts are stored by value: a pointer to one lasts until the atlas next changes. Not thread-safe.
class VYR_DEVICES_API AAtlas : public ARefCounted,
                               public IClone,
                               public AAttachable,
                               public NetObjectCountImpl<AAtlas> {
public:
    VYR_OBJECT(AAtlas, ARefCounted, L"AAtlas")

    /// The raster that the atlas covers. It is not referenced: the raster usually holds the atlas.
    IBaseRaster* Owner() const { return mOwner; }
    /// Takes the new owner's size and removes every chart.
    virtual void Owner(IBaseRaster* owner) = 0;

    const vec2<int>& Size() const { return mSize; }
    int Width() const { return mSize.x; }
    int Height() const { return mSize.y; }
    int GuardBand() const { return mGuardBand; }
    const vec4<float>& ClearColor() const { return mClearColor; }
    void ClearColor(const vec4<float>& color) { mClearColor = color; }

    virtual int ChartCount() const;
    /// Null when there is no room.
    virtual Chart* Add(UString* name, const vec2<int>* size, int userID, void* userData) = 0;
    /// False unless `chart` is the very object that the atlas holds.
    virtual bool Remove(const Chart& chart);
    virtual bool RemoveAt(int index) = 0;
    virtual void ClearCharts() = 0;

    /// The index must lie below `ChartCount`.
    virtual Chart* operator[](int index);
    virtual Chart* GetChart(int index);
    /// The first chart of that name, or null.
    virtual Chart* operator[](UString* name);

    virtual bool Contains(int userID) const;
    virtual bool Contains(const void* userData) const;
    virtual bool Contains(UString* name) const;
    virtual bool Contains(const Chart& chart) const;
    virtual int IndexOf(int userID, int start) const;
    virtual int IndexOf(const void* userData, int start) const;
    virtual int IndexOf(UString* name) const;
    virtual int IndexOf(const Chart& chart) const;

protected:
    AAtlas(IBaseRaster* owner, int guardBand, const vec4<float>* clearColor);
    explicit AAtlas(int guardBand);

    virtual void SetSize(const vec2<int>& size);
    void GuardBand(int guardBand) { mGuardBand = guardBand; }

    /// Stores the owner and its size, which is zero without one.
    void AdoptOwner(IBaseRaster* owner);
    /// The chart as stored; null when the list cannot grow.
    Chart* Append(const Chart& chart);
    /// Moves a free chart back into use. Without a name it keeps the one that it had.
    Chart* Reuse(int freeIndex, UString* name, int userID, void* userData);

    ChartList mCharts;
    ChartList mFreeCharts; ///< Rectangles that removed charts gave back.

private:
    IBaseRaster* mOwner = nullptr;
    vec2<int> mSize{0, 0};
    int mGuardBand;
    vec4<float> mClearColor{0.0f, 0.0f, 0.0f, 0.0f};
};

/// An atlas that is a grid of equal cells.
class VYR_DEVICES_API UniformAtlas : public AAtlas {
public:
    VYR_INTERFACE(UniformAtlas, AAtlas, L"UniformAtlas")

    UniformAtlas(IBaseRaster* owner, const vec2<int>& cellSize, int guardBand);
    UniformAtlas(const vec2<int>& cellSize, int guardBand);

    UniformAtlas* Clone() const override;

    using AAtlas::Owner;
    void Owner(IBaseRaster* owner) override;
    /// Every chart is one cell: `size` is not used.
    Chart* Add(UString* name, const vec2<int>* size, int userID, void* userData) override;
    bool RemoveAt(int index) override;
    void ClearCharts() override;

protected:
    /// Sets the size of a cell.
    void SetSize(const vec2<int>& size) override;

private:
    void CountCells();

    vec2<int> mCellSize;
    int mNextCell = 0;
    int mColumns = 0;
    int mRows = 0;
};

/// An atlas that stacks charts of any size on a skyline of fixed-width columns.
class VYR_DEVICES_API NonUniformAtlas : public AAtlas {
public:
    VYR_INTERFACE(NonUniformAtlas, AAtlas, L"NonUniformAtlas")

    /// What one texel of height costs, against one texel of area wasted under a chart.
    static float sHeightWeight;

    NonUniformAtlas(IBaseRaster* owner, int columnWidth, int guardBand);
    explicit NonUniformAtlas(int guardBand = 1);

    NonUniformAtlas* Clone() const override;

    using AAtlas::Owner;
    void Owner(IBaseRaster* owner) override;
    Chart* Add(UString* name, const vec2<int>* size, int userID, void* userData) override;
    bool RemoveAt(int index) override;
    void ClearCharts() override;

protected:
    vec2<int> EnlargeSizeByGuard(const vec2<int>& size) const;
    int SizeToColumnCount(const vec2<int>& size) const;
    int OriginToColumn(const vec2<int>& origin) const;
    void InsertToColumns(const vec2<int>& origin, const vec2<int>& size);
    /// Fails, changing nothing, unless the rectangle is on top of every column that it spans.
    bool RemoveFromColumns(const vec2<int>& origin, const vec2<int>& size);
    /// `column` is -1 when the size fits nowhere.
    void FindBestColumn(const vec2<int>& size, int& column, int& top, float& cost) const;
    /// `index` is -1 when no free chart is large enough.
    void FindBestFree(const vec2<int>& size, int& index, float& cost) const;

private:
    void ResetColumns();

    int mColumnWidth = 4;
    std::vector<int> mColumnHeights;
};

} // namespace Vyr::Devices
