// "A value, or why not": the one shape every call that can fail hands back, spelled as C++23's
// std::expected is (has_value, value, error, value_or, unexpected), so that moving to it is a
// rename. Unlike std::expected it also takes a bare error where the value is of another type, as
// most of ours are.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

struct Failure;  // failure.h: why a call on a file did not succeed, the commonest error

template <typename E>
class Unexpected {
  public:
    explicit Unexpected(E error) : error_(std::move(error)) {}
    const E& error() const& { return error_; }
    E&& error() && { return std::move(error_); }

  private:
    E error_;
};

template <typename E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
    return Unexpected<std::decay_t<E>>(std::forward<E>(error));
}

template <typename T, typename E = Failure>
class [[nodiscard]] Expected {
  public:
    Expected(T value) : held_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: a value
    template <typename G, typename = std::enable_if_t<!std::is_same_v<std::decay_t<G>, T> &&
                                                      std::is_convertible_v<G, E> &&
                                                      !std::is_convertible_v<G, T>>>
    Expected(G&& error)  // NOLINT: a bare error, where it cannot be taken for a value
        : held_(std::in_place_index<1>, std::forward<G>(error)) {}
    template <typename G>
    Expected(Unexpected<G> error)  // NOLINT: as std::expected takes one
        : held_(std::in_place_index<1>, std::move(error).error()) {}

    bool has_value() const { return held_.index() == 0; }
    explicit operator bool() const { return has_value(); }
    T& value() & { return std::get<0>(held_); }
    const T& value() const& { return std::get<0>(held_); }
    T&& value() && { return std::get<0>(std::move(held_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T value_or(T otherwise) const { return has_value() ? value() : std::move(otherwise); }
    // Only for one that holds no value.
    const E& error() const { return std::get<1>(held_); }

  private:
    std::variant<T, E> held_;
};

// Done, or why not.
template <typename E>
class [[nodiscard]] Expected<void, E> {
  public:
    Expected() = default;
    Expected(E error) : error_(std::move(error)), failed_(true) {}  // NOLINT: a failed one
    template <typename G>
    Expected(Unexpected<G> error)  // NOLINT: as std::expected takes one
        : error_(std::move(error).error()), failed_(true) {}
    bool has_value() const { return !failed_; }
    explicit operator bool() const { return has_value(); }
    // Only for one that failed.
    const E& error() const { return error_; }

  private:
    E error_{};
    bool failed_ = false;
};

}  // namespace platform
