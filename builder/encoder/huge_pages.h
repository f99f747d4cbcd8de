#pragma once
// Storage for the large tables that a search reads at random places: on Linux they are laid out in
// huge pages where the system allows it, so that reading them does not miss the address
// translation cache on nearly every access as well as the data cache.
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <cstdlib>
#include <sys/mman.h>
#endif

namespace encoder {

template <typename T> struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U> HugePageAllocator(const HugePageAllocator<U>&) {}

#if defined(__linux__)
    static constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

    static std::size_t Rounded(std::size_t count) {
        return (count * sizeof(T) + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    }

    T* allocate(std::size_t count) {
        if (count * sizeof(T) < kHugePageBytes) {
            return std::allocator<T>{}.allocate(count);
        }
        void* memory = std::aligned_alloc(kHugePageBytes, Rounded(count));
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        // Only a hint: where the system gives no huge pages, the table works as well, if slower.
        madvise(memory, Rounded(count), MADV_HUGEPAGE);
        return static_cast<T*>(memory);
    }

    void deallocate(T* memory, std::size_t count) {
        if (count * sizeof(T) < kHugePageBytes) {
            std::allocator<T>{}.deallocate(memory, count);
        } else {
            std::free(memory);
        }
    }
#else
    T* allocate(std::size_t count) { return std::allocator<T>{}.allocate(count); }
    void deallocate(T* memory, std::size_t count) { std::allocator<T>{}.deallocate(memory, count); }
#endif

    // A table made with a size alone is left as the system gives it: one that writes every
    // entry before it reads it saves a pass over its memory.
    template <typename U> void construct(U* place) { ::new (static_cast<void*>(place)) U; }
    template <typename U, typename... Args> void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }

    template <typename U> bool operator==(const HugePageAllocator<U>&) const { return true; }
};

template <typename T> using HugePageVector = std::vector<T, HugePageAllocator<T>>;

} // namespace encoder
