// A list kept in the order of its own comparison: sorted once filled, then
// searched by halves.
#pragma once

#include <algorithm>
#include <vector>

namespace editor {

template <class T>
class TPriorityList {
 public:
    virtual ~TPriorityList() = default;

    // Below zero when a comes before b, zero when they are equal.
    virtual int Compare(const T& a, const T& b) const = 0;

    int Count() const { return static_cast<int>(items_.size()); }
    const T& Items(int index) const { return items_.at(static_cast<size_t>(index)); }
    T& Items(int index) { return items_.at(static_cast<size_t>(index)); }
    void Add(T item) { items_.push_back(std::move(item)); }
    void Clear() { items_.clear(); }

    void Sort() {
        std::stable_sort(items_.begin(), items_.end(),
                         [this](const T& a, const T& b) { return Compare(a, b) < 0; });
    }

    // True with index of an equal entry; else false with index one before
    // where item would go (-1 on an empty list or before the first).
    bool Find(const T& item, int& index) const {
        int low = 0, high = Count() - 1;
        while (low <= high) {
            const int mid = low + (high - low) / 2;
            const int c = Compare(Items(mid), item);
            if (c == 0) {
                index = mid;
                return true;
            }
            if (c < 0)
                low = mid + 1;
            else
                high = mid - 1;
        }
        index = low - 1;
        return false;
    }

 private:
    std::vector<T> items_;
};

}  // namespace editor
