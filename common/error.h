#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// A failure, as a value. `code` is the system error code, HRESULT or exit
// status behind it where there is one. An outer error may wrap the error that
// caused it; its text then already includes what matters of the cause.
struct Error {
    std::string text;
    std::uint32_t code = 0;
    std::shared_ptr<const Error> cause;
};

// The outcome of an operation that gives no value: an Error, or nothing on
// success. It reads as the std::optional<Error> it is (`if (status)`,
// `status->text`, `return std::nullopt;`); a call that drops one is a
// warning, since nobody then looked at the failure.
struct [[nodiscard]] Status : std::optional<Error> {
    using std::optional<Error>::optional;
    Status(std::optional<Error> error) : std::optional<Error>(std::move(error)) {}
};

// A value together with the error of the operation that produced it. On
// failure the value is left empty.
template <typename T>
struct [[nodiscard]] Result {
    T value{};
    Status error;
};

inline Error makeError(std::string text, std::uint32_t code = 0) {
    return Error{std::move(text), code, nullptr};
}

inline Error wrapError(std::string text, Error cause) {
    const std::uint32_t code = cause.code;
    return Error{std::move(text), code, std::make_shared<const Error>(std::move(cause))};
}

// "op path: detail", the form of every file and process error.
inline Error operationError(const std::string& op, const std::string& path,
                            const std::string& detail, std::uint32_t code = 0) {
    return makeError(op + " " + path + ": " + detail, code);
}
