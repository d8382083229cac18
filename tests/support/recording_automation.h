#pragma once
// An automation that records every call as a line of text, with objects that answer every
// member: the automation of the tests. Lines read "Outlook.Application.GetNameSpace(Mapi)",
// "item.To=...", "item.Release" and so on; each object is named by the member that made it.
#include <string>
#include <vector>

#include "platform/automation/automation.h"

namespace platform {

class RecordingAutomation : public Automation {
 public:
  struct Options {
    bool running = false;      // GetActiveObject finds an instance
    bool creatable = true;     // CreateObject makes one
    std::string failMember;    // this member's call fails (empty: none)
  };
  explicit RecordingAutomation(Options options) : options_(std::move(options)) {}
  ~RecordingAutomation() override;

  AutomationObjectPtr GetActiveObject(std::string_view progId) override;
  AutomationObjectPtr CreateObject(std::string_view progId) override;

  // Shared with the objects, so it outlives the automation while they live.
  std::shared_ptr<std::vector<std::string>> Log() const { return log_; }

 private:
  Options options_;
  std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

}  // namespace platform
