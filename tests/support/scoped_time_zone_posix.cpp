#include <cstdlib>
#include <ctime>

#include "tests/support/scoped_time_zone.h"

namespace varnelo::test {

ScopedTimeZone::ScopedTimeZone(const TestZone& zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone.posix, 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (saved_)
        setenv("TZ", saved_->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace varnelo::test
