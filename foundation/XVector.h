#pragma once

#include "foundation/XException.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

// A vector of pointers that it does not own. Grows and shrinks by a fixed step of slots: full, it
// gains a step; once its count falls a whole step below the capacity, it gives one back.
//
// Without a comparison function elements stay in insertion order. With one, the vector stays sorted
// by it: Add places an element after any equal ones already present, and Find, FindOrAdd and
// IndexOf use binary search.
template <class T>
class XVector
{
public:
    // Three-way comparison: negative, zero or positive as a is below, equal to or above b.
    using Compare = std::function<int(const T* a, const T* b)>;

    explicit XVector(std::size_t growthStep = 16, Compare compare = {})
        : step_(growthStep == 0 ? 1 : growthStep), compare_(std::move(compare))
    {
    }
    XVector(const XVector&) = delete;
    XVector& operator=(const XVector&) = delete;

    std::size_t Count() const { return count_; }
    std::size_t Capacity() const { return capacity_; }
    bool IsSorted() const { return static_cast<bool>(compare_); }

    T* At(std::size_t index) const
    {
        CheckIndex(index);
        return slots_[index];
    }
    T* operator[](std::size_t index) const { return At(index); }

    T* const* begin() const { return slots_.get(); }
    T* const* end() const { return slots_.get() + count_; }

    // Adds at the end, or at the sorted place after every equal element. Returns the index.
    std::size_t Add(T* element)
    {
        return InsertAt(compare_ ? UpperBound(element) : count_, element);
    }

    // The first element equal to key by the comparison function, or null. Needs a comparison function.
    T* Find(const T* key) const
    {
        RequireCompare("Find");
        const std::size_t at = LowerBound(key);
        return at < count_ && compare_(slots_[at], key) == 0 ? slots_[at] : nullptr;
    }

    // The element already equal to this one, or this one after adding it. Needs a comparison function.
    T* FindOrAdd(T* element)
    {
        if (T* present = Find(element))
            return present;
        Add(element);
        return element;
    }

    // Index of the element, or -1. Sorted: by binary search, preferring this very pointer among equal
    // elements; otherwise by pointer identity.
    std::ptrdiff_t IndexOf(const T* element) const
    {
        if (!compare_) {
            for (std::size_t i = 0; i < count_; ++i)
                if (slots_[i] == element)
                    return std::ptrdiff_t(i);
            return -1;
        }
        const std::size_t first = LowerBound(element);
        for (std::size_t i = first; i < count_ && compare_(slots_[i], element) == 0; ++i)
            if (slots_[i] == element)
                return std::ptrdiff_t(i);
        return first < count_ && compare_(slots_[first], element) == 0 ? std::ptrdiff_t(first) : -1;
    }

    void RemoveAt(std::size_t index)
    {
        CheckIndex(index);
        std::memmove(slots_.get() + index, slots_.get() + index + 1, (count_ - index - 1) * sizeof(T*));
        --count_;
        if (capacity_ >= step_ && count_ + step_ <= capacity_)
            Resize(capacity_ - step_);
    }

    void Clear()
    {
        slots_.reset();
        count_ = capacity_ = 0;
    }

private:
    std::size_t InsertAt(std::size_t at, T* element)
    {
        if (count_ == capacity_)
            Resize(capacity_ + step_);
        std::memmove(slots_.get() + at + 1, slots_.get() + at, (count_ - at) * sizeof(T*));
        slots_[at] = element;
        ++count_;
        return at;
    }

    void Resize(std::size_t capacity)
    {
        T** fresh = new (std::nothrow) T*[capacity];
        if (!fresh)
            throw XException(slots_ ? "Failed to reallocate memory." : "Failed to allocate memory.");
        if (count_)
            std::memcpy(fresh, slots_.get(), count_ * sizeof(T*));
        slots_.reset(fresh);
        capacity_ = capacity;
    }

    // First index whose element is not below key.
    std::size_t LowerBound(const T* key) const
    {
        std::size_t low = 0, high = count_;
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            if (compare_(slots_[mid], key) < 0)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }

    // First index whose element is above key.
    std::size_t UpperBound(const T* key) const
    {
        std::size_t low = 0, high = count_;
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            if (compare_(slots_[mid], key) <= 0)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }

    void CheckIndex(std::size_t index) const
    {
        if (index >= count_)
            XException::Raise(0, "XVector index %zu out of range (count %zu).", index, count_);
    }

    void RequireCompare(const char* operation) const
    {
        if (!compare_)
            XException::Raise(0, "XVector::%s needs a comparison function.", operation);
    }

    std::unique_ptr<T*[]> slots_;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
    std::size_t step_;
    Compare compare_;
};
