// OrderedList: a mutex-guarded list of elements kept in ascending key order.
// Every operation holds the list's mutex for its whole duration; walk runs its
// function under the mutex, so a walk never interleaves with another operation.
// The mutex is recursive, as the platform's mutex semaphores are, so a walk
// function may call count or find on the same list.
#pragma once

#include <atomic>
#include <cstddef>
#include <forward_list>
#include <functional>
#include <memory>
#include <mutex>
#include <new>

template <typename T>
class OrderedList {
  public:
    /// Negative, 0 or positive as a is below, equal to or above b.
    using Compare = int (*)(const T& a, const T& b);
    using OnMemoryFailure = void (*)();

    /// None when compare is missing.
    static std::unique_ptr<OrderedList> create(Compare compare,
                                               OnMemoryFailure onMemoryFailure = nullptr) {
        if (!compare) return nullptr;
        return std::unique_ptr<OrderedList>(new OrderedList(compare, onMemoryFailure));
    }

    size_t count() const {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        return count_;
    }

    /// Grows with every insert, remove and clear; read without the mutex, so a
    /// reader can tell cheaply whether a copy it keeps is still current.
    unsigned changes() const { return changes_.load(std::memory_order_acquire); }

    /// The element equal to key, or null; the walk stops at the first greater one.
    T* find(const T& key) {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        for (T& e : items_) {
            int c = compare_(e, key);
            if (c == 0) return &e;
            if (c > 0) break;
        }
        return nullptr;
    }

    /// Stores a copy before the first greater element. Null when an equal one is
    /// present, or when memory runs out (after calling the callback).
    T* insert(const T& element) {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        auto before = items_.before_begin();
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            int c = compare_(*it, element);
            if (c == 0) return nullptr;
            if (c > 0) break;
            before = it;
        }
        try {
            auto it = items_.insert_after(before, element);
            ++count_;
            changes_.fetch_add(1, std::memory_order_release);
            return &*it;
        } catch (const std::bad_alloc&) {
            if (onMemoryFailure_) onMemoryFailure_();
            return nullptr;
        }
    }

    /// Removes the element equal to key, if any.
    void remove(const T& key) {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        auto before = items_.before_begin();
        for (auto it = items_.begin(); it != items_.end(); before = it++) {
            int c = compare_(*it, key);
            if (c > 0) return;
            if (c == 0) {
                items_.erase_after(before);
                --count_;
                changes_.fetch_add(1, std::memory_order_release);
                return;
            }
        }
    }

    /// Removes every element.
    void clear() {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        items_.clear();
        count_ = 0;
        changes_.fetch_add(1, std::memory_order_release);
    }

    /// Calls fn on every element in order, under the mutex.
    void walk(const std::function<void(T&)>& fn) {
        std::lock_guard<std::recursive_mutex> g(mutex_);
        for (T& e : items_) fn(e);
    }

  private:
    OrderedList(Compare compare, OnMemoryFailure onMemoryFailure)
        : compare_(compare), onMemoryFailure_(onMemoryFailure) {}

    Compare compare_;
    OnMemoryFailure onMemoryFailure_;
    mutable std::recursive_mutex mutex_;
    std::forward_list<T> items_;
    size_t count_ = 0;
    std::atomic<unsigned> changes_{0};
};
