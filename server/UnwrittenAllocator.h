#pragma once

#include <memory>
#include <new>
#include <utility>

// An allocator whose containers leave the elements they make default-
// initialised: a buffer of bytes is not written (zeroed) when it is made, so
// its pages take no memory until the buffer is used.
template<typename T> struct UnwrittenAllocator : std::allocator<T>
{
    template<typename U> struct rebind
    {
        using other = UnwrittenAllocator<U>;
    };
    UnwrittenAllocator() = default;
    template<typename U>
    UnwrittenAllocator(const UnwrittenAllocator<U> &other) noexcept
        : std::allocator<T>(other)
    { }

    template<typename U> void construct(U *place) noexcept { ::new (static_cast<void *>(place)) U; }
    template<typename U, typename... Arguments> void construct(U *place, Arguments &&...arguments)
    {
        ::new (static_cast<void *>(place)) U(std::forward<Arguments>(arguments)...);
    }
};
