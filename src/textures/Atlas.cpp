/*
 * Places rectangular charts inside the area of an owner raster and finds them again by name,
 * number, user data or address. The base class keeps two lists, charts in use and freed places,
 * and the two atlases differ in how they find room: one hands out equal cells row by row, the
 * other stacks charts on columns whose heights it tracks. Adding considers freed places as well as
 * new room, and removing a chart gives its place back. Setting an owner takes its size, rebuilds
 * the layout and drops the charts, so it must come before the first Add of an atlas built without
 * one. Chart pointers point into the list in use and do not outlast changes to it.
 */
#include "vyr/textures/Atlas.h"

#include "vyr/textures/Raster.h"

#include <algorithm>
#include <span>

namespace Vyr::Devices {
namespace {

// Stands for "no place found": both searches in NonUniformAtlas start from it, so a search that
// finds something beats one that does not.
constexpr float kNoPlaceCost = 1e30f;

template <class Predicate>
int FindChart(const ChartList& charts, int start, Predicate matches) {
    for (int i = std::max(start, 0); i < charts.Count(); ++i) {
        if (matches(charts[i])) {
            return i;
        }
    }
    return -1;
}

} // namespace

Chart::Chart() = default;

Chart::Chart(UString* name, const vec2<int>& origin, const vec2<int>& size, int userID, void* userData)
    : AUniqueName(name), mOrigin(origin), mSize(size), mUserID(userID), mUserData(userData) {}

Chart* Chart::Clone() const {
    return new (std::nothrow) Chart(*this);
}

bool Chart::operator==(const Chart& other) const {
    return mOrigin == other.mOrigin && mSize == other.mSize && mUserID == other.mUserID &&
           mUserData == other.mUserData && Name() == other.Name();
}

_Box2 Chart::Viewport() const {
    // Dividing by 1 leaves the corners in pixels.
    return UV({1, 1});
}

// Gives the two corners as fractions of the atlas: origin (64, 32) and size (32, 32) in 256 by 128
// give (0.25, 0.25) to (0.375, 0.5).
_Box2 Chart::UV(const vec2<int>& atlasSize) const {
    const vec2<float> scale(atlasSize);
    return {vec2<float>(mOrigin) / scale, vec2<float>(mOrigin + mSize) / scale};
}

AAtlas::AAtlas(IBaseRaster* owner, int guardBand, const vec4<float>* clearColor) : mGuardBand(guardBand) {
    AdoptOwner(owner);
    if (clearColor) {
        mClearColor = *clearColor;
    }
}

AAtlas::AAtlas(int guardBand) : mGuardBand(guardBand) {}

void AAtlas::AdoptOwner(IBaseRaster* owner) {
    mOwner = owner;
    // The size is read once, so a later change of the owner's size is not seen until an owner is
    // set again.
    mSize = owner ? vec2<int>(owner->Width(), owner->Height()) : vec2<int>();
}

void AAtlas::SetSize(const vec2<int>& size) {
    mSize = size;
}

Chart* AAtlas::Append(const Chart& chart) {
    return mCharts.Add(chart) ? &mCharts[mCharts.Count() - 1] : nullptr;
}

Chart* AAtlas::Reuse(int freeIndex, UString* name, int userID, void* userData) {
    // Appends before removing from the free list, so that a failed append loses no place.
    Chart* chart = Append(mFreeCharts[freeIndex]);
    if (!chart) {
        return nullptr;
    }
    mFreeCharts.RemoveAt(freeIndex);
    // Without a new name the chart keeps that of its predecessor, while the ID and user data are
    // always replaced.
    if (name) {
        chart->Name(name);
    }
    chart->UserID(userID);
    chart->UserData(userData);
    return chart;
}

int AAtlas::ChartCount() const {
    return mCharts.Count();
}

bool AAtlas::Remove(const Chart& chart) {
    // A chart that is not held yields index -1, which RemoveAt in both atlases refuses.
    return RemoveAt(IndexOf(chart));
}

Chart* AAtlas::operator[](int index) {
    return GetChart(index);
}

Chart* AAtlas::GetChart(int index) {
    // The index is not checked here; callers must pass one below ChartCount().
    return &mCharts[index];
}

Chart* AAtlas::operator[](UString* name) {
    const int index = IndexOf(name);
    return index < 0 ? nullptr : GetChart(index);
}

bool AAtlas::Contains(int userID) const {
    return IndexOf(userID, 0) >= 0;
}

bool AAtlas::Contains(const void* userData) const {
    return IndexOf(userData, 0) >= 0;
}

bool AAtlas::Contains(UString* name) const {
    return IndexOf(name) >= 0;
}

bool AAtlas::Contains(const Chart& chart) const {
    return IndexOf(chart) >= 0;
}

int AAtlas::IndexOf(int userID, int start) const {
    return FindChart(mCharts, start, [&](const Chart& chart) { return chart.UserID() == userID; });
}

int AAtlas::IndexOf(const void* userData, int start) const {
    return FindChart(mCharts, start, [&](const Chart& chart) { return chart.UserData() == userData; });
}

int AAtlas::IndexOf(UString* name) const {
    return FindChart(mCharts, 0, [&](const Chart& chart) { return chart.Name() == name; });
}

int AAtlas::IndexOf(const Chart& chart) const {
    // Compares addresses, not contents: an equal copy of a chart is not found, so Remove and
    // Contains need a reference to the held chart itself.
    return FindChart(mCharts, 0, [&](const Chart& held) { return &held == &chart; });
}

UniformAtlas::UniformAtlas(IBaseRaster* owner, const vec2<int>& cellSize, int guardBand)
    : AAtlas(owner, guardBand, nullptr), mCellSize(cellSize) {
    CountCells();
}

UniformAtlas::UniformAtlas(const vec2<int>& cellSize, int guardBand)
    : AAtlas(guardBand), mCellSize(cellSize) {}

UniformAtlas* UniformAtlas::Clone() const {
    return new UniformAtlas(*this);
}

void UniformAtlas::CountCells() {
    // Every cell brings one guard band and one more precedes the first. A length of 256 with cells
    // of 30 and a guard of 2 gives (256 - 2) / 32 = 7. The condition avoids a division by zero.
    const auto cellsAlong = [guard = GuardBand()](int length, int cell) {
        return cell + guard > 0 ? std::max(length - guard, 0) / (cell + guard) : 0;
    };
    mColumns = cellsAlong(Width(), mCellSize.x);
    mRows = cellsAlong(Height(), mCellSize.y);
}

void UniformAtlas::Owner(IBaseRaster* owner) {
    AdoptOwner(owner);
    // Must follow AdoptOwner, which supplies the size that is divided into cells.
    CountCells();
    ClearCharts();
}

void UniformAtlas::SetSize(const vec2<int>& size) {
    // The size here is that of a cell, not of the atlas as in the base class. The grid is counted
    // from it when an owner is set.
    mCellSize = size;
}

Chart* UniformAtlas::Add(UString* name, const vec2<int>*, int userID, void* userData) {
    if (mFreeCharts.Count() > 0) {
        return Reuse(mFreeCharts.Count() - 1, name, userID, userData);
    }
    // No place is free at this point, so the charts in use equal the cells handed out. An empty
    // grid also stops here, before the division by mColumns.
    if (mCharts.Count() >= mColumns * mRows) {
        return nullptr;
    }

    // With 7 columns, cell 9 is column 2 of row 1; cells of 30 with a guard of 2 put its origin at
    // (66, 34).
    const vec2<int> cell(mNextCell % mColumns, mNextCell / mColumns);
    Chart* chart =
        Append({name, (mCellSize + GuardBand()) * cell + GuardBand(), mCellSize, userID, userData});
    if (chart) {
        ++mNextCell;
    }
    return chart;
}

bool UniformAtlas::RemoveAt(int index) {
    // The place is saved to the free list first; if that fails, the chart stays in use.
    if (index < 0 || index >= mCharts.Count() || !mFreeCharts.Add(mCharts[index])) {
        return false;
    }
    mCharts.RemoveAt(index);
    return true;
}

void UniformAtlas::ClearCharts() {
    mCharts.Clear();
    mFreeCharts.Clear();
    mNextCell = 0;
}

float NonUniformAtlas::sHeightWeight = 0.1f;

// A column is at least 1 wide, because its width is a divisor.
NonUniformAtlas::NonUniformAtlas(IBaseRaster* owner, int columnWidth, int guardBand)
    : AAtlas(owner, guardBand, nullptr), mColumnWidth(std::max(columnWidth, 1)) {
    ResetColumns();
}

NonUniformAtlas::NonUniformAtlas(int guardBand) : AAtlas(guardBand) {}

NonUniformAtlas* NonUniformAtlas::Clone() const {
    return new NonUniformAtlas(*this);
}

void NonUniformAtlas::ResetColumns() {
    // One height per column, counted from the top; a partial last column counts too.
    mColumnHeights.assign(SizeToColumnCount(Size()), 0);
}

void NonUniformAtlas::Owner(IBaseRaster* owner) {
    AdoptOwner(owner);
    ClearCharts();
}

void NonUniformAtlas::ClearCharts() {
    mCharts.Clear();
    mFreeCharts.Clear();
    ResetColumns();
}

Chart* NonUniformAtlas::Add(UString* name, const vec2<int>* size, int userID, void* userData) {
    if (!size || size->x < 0 || size->y < 0 || size->x > Width() || size->y > Height()) {
        return nullptr;
    }
    // Copied, because the argument may be the size of a chart in a list that is about to grow.
    const vec2<int> inner = *size;
    const vec2<int> outer = EnlargeSizeByGuard(inner);

    int freeIndex, column, top;
    float freeCost, columnCost;
    FindBestFree(outer, freeIndex, freeCost);
    FindBestColumn(outer, column, top, columnCost);

    // A freed place must be strictly cheaper than new room. If no column fits, its cost is
    // kNoPlaceCost and the freed place wins.
    if (freeIndex >= 0 && columnCost > freeCost) {
        Chart* chart = Reuse(freeIndex, name, userID, userData);
        if (chart) {
            chart->Size(inner);
        }
        return chart;
    }
    if (column < 0) {
        return nullptr;
    }

    // The corner belongs to the enlarged rectangle; the chart itself starts one guard band further
    // in. RemoveAt reverses this to find the columns again.
    const vec2<int> corner(column * mColumnWidth, top);
    Chart* chart = Append({name, corner + GuardBand(), inner, userID, userData});
    if (chart) {
        InsertToColumns(corner, outer);
    }
    return chart;
}

bool NonUniformAtlas::RemoveAt(int index) {
    if (index < 0 || index >= mCharts.Count()) {
        return false;
    }
    const Chart& chart = mCharts[index];
    // The place goes to the free list only if the columns cannot be lowered; doing both would
    // offer the same area twice.
    if (!RemoveFromColumns(chart.Origin() - GuardBand(), EnlargeSizeByGuard(chart.Size()))) {
        mFreeCharts.Add(chart);
    }
    mCharts.RemoveAt(index);
    return true;
}

vec2<int> NonUniformAtlas::EnlargeSizeByGuard(const vec2<int>& size) const {
    return size + 2 * GuardBand();
}

int NonUniformAtlas::SizeToColumnCount(const vec2<int>& size) const {
    // Rounds up: a width of 34 over columns of 16 takes 3.
    return (size.x + mColumnWidth - 1) / mColumnWidth;
}

int NonUniformAtlas::OriginToColumn(const vec2<int>& origin) const {
    return origin.x / mColumnWidth;
}

void NonUniformAtlas::InsertToColumns(const vec2<int>& origin, const vec2<int>& size) {
    // All columns spanned rise to the chart's lower edge, so gaps above it in shorter columns are
    // no longer on offer.
    std::fill_n(mColumnHeights.begin() + OriginToColumn(origin), SizeToColumnCount(size), origin.y + size.y);
}

bool NonUniformAtlas::RemoveFromColumns(const vec2<int>& origin, const vec2<int>& size) {
    const auto heights = std::span(mColumnHeights).subspan(OriginToColumn(origin), SizeToColumnCount(size));
    // Columns can drop only while this chart is the last in every one of them. They return to its
    // top edge, not to their earlier heights: 10 and 14 under a chart 20 high become 34, and 14
    // each after removal.
    if (std::any_of(heights.begin(), heights.end(),
                    [&](int height) { return height != origin.y + size.y; })) {
        return false;
    }
    std::fill(heights.begin(), heights.end(), origin.y);
    return true;
}

void NonUniformAtlas::FindBestColumn(const vec2<int>& size, int& column, int& top, float& cost) const {
    column = -1;
    top = 0;
    cost = kNoPlaceCost;
    const int span = SizeToColumnCount(size);
    // Tests the width rather than the column count: the last column may reach beyond the owner's edge.
    for (int first = 0; first * mColumnWidth + size.x <= Width(); ++first) {
        int highest = 0;
        long long heightSum = 0;
        for (int height : std::span(mColumnHeights).subspan(first, span)) {
            highest = std::max(highest, height);
            heightSum += height;
        }
        // The area lost above the chart in shorter columns. Heights 10, 14 and 14 with columns of
        // 16 waste (42 - 38) * 16 = 64, so at a height weight of 0.1 the cost is 65.4. The wide
        // type prevents overflow.
        const long long wastedArea = (static_cast<long long>(highest) * span - heightSum) * mColumnWidth;
        const float placeCost = static_cast<float>(highest) * sHeightWeight + static_cast<float>(wastedArea);
        // The strict comparison keeps the leftmost of equal places.
        if (highest + size.y <= Height() && placeCost < cost) {
            column = first;
            top = highest;
            cost = placeCost;
        }
    }
}

void NonUniformAtlas::FindBestFree(const vec2<int>& size, int& index, float& cost) const {
    index = -1;
    cost = kNoPlaceCost;
    for (int i = 0; i < mFreeCharts.Count(); ++i) {
        const vec2<float> spare(mFreeCharts[i].Size() - size);
        // The cost is the product of the two spare lengths, so a place that matches on one side
        // costs 0 however long the other is.
        if (spare.x >= 0.0f && spare.y >= 0.0f && spare.x * spare.y < cost) {
            index = i;
            cost = spare.x * spare.y;
        }
    }
}

} // namespace Vyr::Devices
