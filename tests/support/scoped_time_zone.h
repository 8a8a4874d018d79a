#pragma once

#include <optional>
#include <string>

namespace varnelo::test {

// A zone for the C library's local time. glibc reads POSIX rules from TZ without a zone
// database. Windows' C library reads only a fixed offset from TZ and gives any summer time
// US rules, so a zone with summer time must be the system zone there, which Wine takes from
// the Olson name in TZ when the process starts.
struct TestZone {
    const char* posix;
    const char* olson = nullptr;  // only for a zone with summer time
};

// Puts the process in a zone for the life of the object, and the previous zone back.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const TestZone& zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    std::optional<std::string> saved_;
};

}  // namespace varnelo::test
