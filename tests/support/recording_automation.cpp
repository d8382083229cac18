/*
 * Implements the automation the tests use. The automation and every object it hands out append
 * each request as one text line to one shared log vector. Each object answers any member with a
 * new object named after that member. A request fails only when the options say so: the automation
 * gives null, and an object returns false on the fail member.
 */
#include "tests/support/recording_automation.h"

namespace platform {
namespace {

// Numbers are written in decimal, text as it is, objects as <object>, and any other alternative as
// nothing.
std::string Text(const AutomationValue& v) {
  if (const auto* n = std::get_if<long long>(&v)) return std::to_string(*n);
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (std::holds_alternative<AutomationObjectPtr>(v)) return "<object>";
  return "";
}

class RecordingObject : public AutomationObject {
 public:
  RecordingObject(std::string name, std::shared_ptr<std::vector<std::string>> log, std::string failMember)
      : name_(std::move(name)), log_(std::move(log)), failMember_(std::move(failMember)) {}
  // Because release is logged, a test can see when each reference was dropped.
  ~RecordingObject() override { log_->push_back(name_ + ".Release"); }

  bool Call(std::string_view member, const std::vector<AutomationValue>& arguments,
            AutomationValue* result) override {
    std::string line = name_ + "." + std::string(member) + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      if (i) line += ',';
      line += Text(arguments[i]);
    }
    log_->push_back(line + ")");
    // The line is logged before this check, so a failing member still shows in the log. For
    // example, with failMember "Send", "item.Send()" is logged, false is returned and result is
    // left untouched.
    if (member == failMember_) return false;
    *result = std::make_shared<RecordingObject>(std::string(member), log_, failMember_);
    return true;
  }
  bool Get(std::string_view property, AutomationValue* result) override {
    log_->push_back(name_ + "." + std::string(property));
    if (property == failMember_) return false;
    *result = std::make_shared<RecordingObject>(std::string(property), log_, failMember_);
    return true;
  }
  bool Put(std::string_view property, const AutomationValue& value) override {
    log_->push_back(name_ + "." + std::string(property) + "=" + Text(value));
    // The assignment is logged even when it then reports failure.
    return property != failMember_;
  }

 private:
  std::string name_;
  std::shared_ptr<std::vector<std::string>> log_;
  std::string failMember_;
};

}  // namespace

RecordingAutomation::~RecordingAutomation() = default;

AutomationObjectPtr RecordingAutomation::GetActiveObject(std::string_view progId) {
  log_->push_back("GetActiveObject(" + std::string(progId) + ")");
  if (!options_.running) return nullptr;
  return std::make_shared<RecordingObject>(std::string(progId), log_, options_.failMember);
}

AutomationObjectPtr RecordingAutomation::CreateObject(std::string_view progId) {
  log_->push_back("CreateObject(" + std::string(progId) + ")");
  if (!options_.creatable) return nullptr;
  return std::make_shared<RecordingObject>(std::string(progId), log_, options_.failMember);
}

}  // namespace platform
