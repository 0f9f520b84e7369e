// When a capture started and stopped, as the "auxi" chunk records it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/local_time.h"

namespace wav {

using Milliseconds = std::chrono::sys_time<std::chrono::milliseconds>;

// The calendar fields of a Windows SYSTEMTIME, in UTC.
struct SystemTime {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0;  // 0 = Sunday
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;

    bool operator==(const SystemTime&) const = default;
};

struct RecordingTimes {
    SystemTime start;
    SystemTime stop;
};

SystemTime toSystemTime(Milliseconds instant);

// The instant the fields name, or nothing when they are not a valid time (month 13, hour 24,
// millisecond 1000...). The day of the week is not checked: recorders get it wrong.
std::optional<Milliseconds> fromSystemTime(const SystemTime& time);

// The instant of a date and time read as UTC, or nothing when it is not a valid time.
std::optional<Milliseconds> instantOf(const platform::WallClock& clock, unsigned millisecond = 0);

// "2026-12-22T08:30:00.000Z", or nothing when the fields are not a valid UTC time.
std::optional<std::string> isoTime(const SystemTime& time);
std::string isoTime(Milliseconds instant);

// "YYYY-MM-DDTHH:MM:SS[.f]" followed by "Z" or an offset "+HH:MM" / "-HH:MM" (RFC 3339): the
// instant, with any number of decimals truncated to the millisecond. Nothing for anything else.
std::optional<Milliseconds> parseIsoTime(std::string_view text);

// An offset from UTC written "+HH:MM" or "-HH:MM", in minutes; nothing for anything else.
std::optional<std::int32_t> parseUtcOffset(std::string_view text);

// "UTC+01:00", "UTC-05:30", as lines name an offset of `minutes`.
std::string utcOffsetText(std::int32_t minutes);

// The instant `frames` frames after `start` at `rate` frames a second, to the millisecond below:
// start + floor(frames * 1000 / rate) ms, in integers. An edit's times all come from this.
Milliseconds instantAfterFrames(Milliseconds start, std::uint64_t frames, std::uint32_t rate);

// dataLength / (4 * sampleRateInt) seconds: the number of 4-byte frames over the rate.
double captureDurationSeconds(std::uint64_t dataLength, std::uint32_t sampleRateInt);

// The start is the file's birth time. Where none is kept, or it is not before the last write (the
// file is a copy that kept its modification time), the last write marks the end of the recording,
// so the start is that time less the capture's duration.
Milliseconds recordingStart(std::optional<Milliseconds> created, Milliseconds modified,
                            double durationSeconds);

// The stop is the start advanced by the duration's whole seconds and its whole milliseconds.
RecordingTimes computeRecordingTimes(Milliseconds start, std::uint64_t dataLength,
                                     std::uint32_t sampleRateInt);

}  // namespace wav
