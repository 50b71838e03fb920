// A desktop service that records what it is given instead of opening it, and a fixture that
// installs it over fresh temporary folders.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/settings/desktop.h"
#include "tests/runtime/settings/settings_fixture.h"

namespace merix::rt {

class RecordingDesktop : public DesktopService {
 public:
  core::Outcome Open(const DesktopTarget& target) override {
    opened.push_back(target);
    return refusal.empty() ? core::Outcome{} : core::Outcome::Fail(refusal);
  }
  std::vector<DesktopTarget> opened;
  std::string refusal;  // what the desktop answers; empty: it opens the target
};

class DesktopTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    InstallDesktopService(desktop_);
  }
  void TearDown() override {
    InstallDesktopService(nullptr);
    SettingsTest::TearDown();
  }
  std::shared_ptr<RecordingDesktop> desktop_ = std::make_shared<RecordingDesktop>();
};

}  // namespace merix::rt
