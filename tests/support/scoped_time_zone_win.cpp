#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tests/support/scoped_time_zone.h"

namespace varnelo::test {

ScopedTimeZone::ScopedTimeZone(const TestZone& zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    if (zone.olson == nullptr) {
        _putenv_s("TZ", zone.posix);
    } else {
        // TZ still holds what the process was started with: the Olson name Wine read.
        if (saved_ != zone.olson)
            ADD_FAILURE() << "start the test with TZ=" << zone.olson
                          << ": Windows cannot switch to a zone with summer time in-process";
        _putenv_s("TZ", "");  // an empty value removes TZ: the system zone applies
    }
    _tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    _putenv_s("TZ", saved_ ? saved_->c_str() : "");
    _tzset();
}

}  // namespace varnelo::test
