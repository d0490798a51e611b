#pragma once

#include <utility>

namespace orvdsc {

// Sole owner of one operating-system handle: closes it exactly once, when the holder is reset,
// given another handle or destroyed. `Traits` names the handle's type and its "none" value and
// closes it:
//   struct Traits { using Native = ...; static Native Invalid(); static void Close(Native); };
// Each platform defines its own traits, so a handle keeps its native type (a descriptor, a
// socket, an event) and is never narrowed to fit another platform's.
template <typename Traits> class UniqueHandle {
  public:
    using Native = typename Traits::Native;

    UniqueHandle() = default;
    explicit UniqueHandle(Native owned) : handle(owned) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }

    Native Get() const { return handle; }
    bool IsValid() const { return handle != Traits::Invalid(); }

    // Gives up ownership without closing; the holder is empty afterwards.
    Native Release() { return std::exchange(handle, Traits::Invalid()); }

    // Closes the handle held (if any) and takes `replacement`.
    void Reset(Native replacement = Traits::Invalid()) {
        Native old = std::exchange(handle, replacement);
        if (old != Traits::Invalid()) {
            Traits::Close(old);
        }
    }

  private:
    Native handle = Traits::Invalid();
};

} // namespace orvdsc
