#pragma once

#include <unicode/timezone.h>

#include <memory>

namespace velto::fakes {

// Sets the device's time zone for one test and puts the old one back.
class DeviceZone {
 public:
  explicit DeviceZone(const char* id) : saved_(icu::TimeZone::createDefault()) {
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(id));
  }
  ~DeviceZone() { icu::TimeZone::adoptDefault(saved_.release()); }
  DeviceZone(const DeviceZone&) = delete;
  DeviceZone& operator=(const DeviceZone&) = delete;

 private:
  std::unique_ptr<icu::TimeZone> saved_;
};

}  // namespace velto::fakes
