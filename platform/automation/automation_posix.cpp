// This platform has no OLE Automation: no application can be attached to or started, so the
// callers' guarded first step fails and they take their failure road.
#include "platform/automation/automation.h"

namespace platform {
namespace {

class NoAutomation : public Automation {
 public:
  AutomationObjectPtr GetActiveObject(std::string_view) override { return nullptr; }
  AutomationObjectPtr CreateObject(std::string_view) override { return nullptr; }
};

}  // namespace

std::unique_ptr<Automation> MakePlatformAutomation() { return std::make_unique<NoAutomation>(); }

}  // namespace platform
