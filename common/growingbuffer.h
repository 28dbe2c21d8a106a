#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// What one call that fills a caller's buffer told about it.
struct FillOutcome {
    enum class Kind { filled, tooSmall, failed };
    Kind kind = Kind::failed;
    // filled: the units written; tooSmall: the room the call asks for, 0
    // when it does not say.
    std::size_t units = 0;
    // tooSmall and failed: the call's error code.
    std::uint32_t code = 0;
};

inline FillOutcome filled(std::size_t units) { return {FillOutcome::Kind::filled, units, 0}; }
inline FillOutcome tooSmall(std::size_t needed, std::uint32_t code) {
    return {FillOutcome::Kind::tooSmall, needed, code};
}
inline FillOutcome failedWith(std::uint32_t code) { return {FillOutcome::Kind::failed, 0, code}; }

// The form of most Windows calls that return a text: the length without the
// NUL when the text fit into `room` units, else the room it needs (counted
// with or without the NUL, depending on the call), 0 on failure.
inline FillOutcome lengthOrNeededRoom(std::size_t returned, std::size_t room, std::uint32_t lastError,
                                      std::uint32_t tooSmallCode) {
    if (returned == 0) return failedWith(lastError);
    if (returned < room) return filled(returned);
    return tooSmall(returned, tooSmallCode);
}

// Windows' codes for a call's answer that makes no sense and for a result
// that does not fit.
inline constexpr std::uint32_t kInvalidDataCode = 13;      // ERROR_INVALID_DATA
inline constexpr std::uint32_t kBufferTooSmallCode = 122;  // ERROR_INSUFFICIENT_BUFFER

template <typename Unit>
struct GrownBuffer {
    std::vector<Unit> units;  // what the last call filled in
    std::uint32_t failure = 0;  // the call's code when it failed or asked for more than the bound
    bool ok() const { return failure == 0; }
};

// Calls `fill(buffer, room)` with `firstRoom` units and, while the call finds
// the buffer too small, again with more room: one unit more than it asks for
// (which covers calls that count the NUL and calls that do not), or twice the
// room when it does not say; never more than `maxRoom` units. A result that
// does not fit into `maxRoom` units is a failure, never a part of it.
template <typename Unit, typename Fill>
GrownBuffer<Unit> fillGrowing(std::size_t firstRoom, std::size_t maxRoom, Fill fill) {
    GrownBuffer<Unit> out;
    std::size_t room = std::max<std::size_t>(1, std::min(firstRoom, maxRoom));
    for (;;) {
        out.units.assign(room, Unit{});
        const FillOutcome outcome = fill(out.units.data(), room);
        if (outcome.kind == FillOutcome::Kind::filled && outcome.units <= room) {
            out.units.resize(outcome.units);
            return out;
        }
        out.units.clear();
        if (outcome.kind != FillOutcome::Kind::tooSmall) {
            out.failure = outcome.kind == FillOutcome::Kind::failed && outcome.code != 0 ? outcome.code : kInvalidDataCode;
            return out;
        }
        const std::size_t next = std::min(outcome.units >= room ? outcome.units + 1 : room * 2, maxRoom);
        if (next <= room) {
            out.failure = outcome.code != 0 ? outcome.code : kBufferTooSmallCode;
            return out;
        }
        room = next;
    }
}
