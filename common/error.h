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

// Absent on success.
using Status = std::optional<Error>;

// A value together with the error of the operation that produced it. On
// failure the value is left empty.
template <typename T>
struct Result {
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
