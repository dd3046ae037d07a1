// Items kept in the order they were added, with an index by name: the keys of
// an application and the applications of a profile file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessaro::profile {

/// NameOf()(item) is the item's name.
template <typename T, typename NameOf>
class IndexedList {
  public:
    const T* find(std::string_view name) const {
        auto it = index_.find(std::string(name));
        return it == index_.end() ? nullptr : &items_[it->second];
    }
    T* find(std::string_view name) { return const_cast<T*>(std::as_const(*this).find(name)); }
    /// Appends item, whose name the list does not hold yet.
    T& append(T item) {
        index_.emplace(NameOf()(item), items_.size());
        return items_.emplace_back(std::move(item));
    }
    /// Removes the item of that name; false when there is none.
    bool erase(std::string_view name) {
        auto it = index_.find(std::string(name));
        if (it == index_.end()) return false;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(it->second));
        index_.clear();
        for (std::size_t i = 0; i < items_.size(); ++i) index_.emplace(NameOf()(items_[i]), i);
        return true;
    }
    bool empty() const { return items_.empty(); }
    const std::vector<T>& items() const { return items_; }

  private:
    std::vector<T> items_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace tessaro::profile
