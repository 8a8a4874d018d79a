#pragma once

#include <windows.h>

#include <utility>

namespace varnelo {

// Owns one kernel handle and closes it with Close. Both of Windows' "no handle" values,
// null and INVALID_HANDLE_VALUE, count as empty.
template <BOOL(WINAPI* Close)(HANDLE)>
class OwnedHandle {
  public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { Reset(); }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    // Gives the handle up to the caller, who closes it.
    HANDLE Release() { return std::exchange(handle_, nullptr); }
    void Reset() {
        if (*this) Close(handle_);
        handle_ = nullptr;
    }

  private:
    HANDLE handle_ = nullptr;
};

using UniqueHandle = OwnedHandle<CloseHandle>;
using UniqueFindHandle = OwnedHandle<FindClose>;

}  // namespace varnelo
