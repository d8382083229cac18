/*
 * Keeps the one Automation in force and turns every failed member call, property access or missing
 * object into a runtime error that does not return. The implementation is created on first use
 * through TheAutomation unless SetAutomation installed another first; the helper calls take
 * objects obtained through it and either return their value or end the run through Fail.
 */
#include "platform/automation/automation.h"

#include "platform/errors/runtime_error.h"

namespace platform {
namespace {

std::unique_ptr<Automation>& Installed() {
  // A function-local static, so the holder exists before any first call and is shared by all of
  // them.
  static std::unique_ptr<Automation> automation;
  return automation;
}

// Builds the error from the member name and the message and raises it; the subsystem and code are
// fixed for every automation failure.
[[noreturn]] void Fail(std::string_view member, std::string_view what) {
  RuntimeError error;
  error.subsystem = "OLE";
  error.code = 1001;
  error.description = std::string(what);
  error.operation = std::string(member);
  RaiseRuntimeError(error);
  // Only "Quit" is offered; a handler that chose otherwise still ends the run.
  QuitAfterRuntimeError(error);
}

}  // namespace

Automation& TheAutomation() {
  // Also rebuilds the platform's own after SetAutomation(nullptr).
  if (!Installed()) Installed() = MakePlatformAutomation();
  return *Installed();
}

void SetAutomation(std::unique_ptr<Automation> automation) {
  Installed() = std::move(automation);
}

AutomationValue CallMember(AutomationObject& object, std::string_view member,
                           const std::vector<AutomationValue>& arguments) {
  AutomationValue result;
  if (!object.Call(member, arguments, &result)) Fail(member, "Automation call failed");
  return result;
}

AutomationValue GetProperty(AutomationObject& object, std::string_view property) {
  AutomationValue result;
  if (!object.Get(property, &result)) Fail(property, "Automation property read failed");
  return result;
}

void PutProperty(AutomationObject& object, std::string_view property, const AutomationValue& value) {
  if (!object.Put(property, value)) Fail(property, "Automation property assignment failed");
}

AutomationObjectPtr ObjectOf(const AutomationValue& value, std::string_view member) {
  // A value holding an empty object pointer counts as holding no object.
  if (const auto* object = std::get_if<AutomationObjectPtr>(&value); object && *object) {
    return *object;
  }
  Fail(member, "Automation call returned no object");
}

}  // namespace platform
