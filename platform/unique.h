#pragma once

#include <type_traits>
#include <utility>

template <typename T>
constexpr bool holdsValue(T value) {
    return value != T{};
}

// Owns one resource of type T and releases it with `Close` when it goes out
// of scope. Values for which `IsValid` is false hold nothing and are never
// closed. `Close` gives whether the release worked (a bool or a Windows
// BOOL), or nothing when it cannot fail.
template <typename T, auto Close, auto IsValid = &holdsValue<T>>
class Unique {
    using CloseResult = decltype(Close(std::declval<T>()));
    static_assert(std::is_void_v<CloseResult> || std::is_same_v<CloseResult, bool> ||
                      std::is_same_v<CloseResult, int>,
                  "Close must give a bool or BOOL success, or nothing");

public:
    Unique() = default;
    explicit Unique(T value) : value_(value) {}
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    Unique(Unique&& other) noexcept : value_(other.release()) {}
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~Unique() { reset(); }

    T get() const { return value_; }
    bool valid() const { return IsValid(value_); }

    // Gives up ownership without releasing.
    T release() { return std::exchange(value_, T{}); }

    // Releases the held resource now and takes `value` instead; false when
    // the release failed.
    bool reset(T value = T{}) {
        const T old = std::exchange(value_, value);
        if (!IsValid(old)) return true;
        if constexpr (std::is_void_v<CloseResult>) {
            Close(old);
            return true;
        } else {
            return Close(old) != 0;
        }
    }

    // Where a call that hands out a new resource through a pointer puts it;
    // what was held before is released first.
    T* put() {
        reset();
        return &value_;
    }

private:
    T value_{};
};
