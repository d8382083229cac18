#pragma once
// Late-bound automation of another program's objects (OLE Automation where the platform has it):
// objects are reached by ProgID and their members are looked up by name at the time of each call.
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

class AutomationObject;
using AutomationObjectPtr = std::shared_ptr<AutomationObject>;

// A value passed to or returned by a member: nothing, a whole number, a text, or an object.
using AutomationValue = std::variant<std::monostate, long long, std::string, AutomationObjectPtr>;

// One object of the automated program. Releasing the last reference releases the object.
class AutomationObject {
 public:
  virtual ~AutomationObject() = default;
  // Calls the method `member` with the arguments; true on success, the result in *result.
  virtual bool Call(std::string_view member, const std::vector<AutomationValue>& arguments,
                    AutomationValue* result) = 0;
  // Reads the property; true on success.
  virtual bool Get(std::string_view property, AutomationValue* result) = 0;
  // Assigns the property; true on success.
  virtual bool Put(std::string_view property, const AutomationValue& value) = 0;
};

class Automation {
 public:
  virtual ~Automation() = default;
  // Once before and once after the run.
  virtual void Initialize() {}
  virtual void Uninitialize() {}
  // The running instance of the ProgID's application; null when there is none or no such
  // ProgID.
  virtual AutomationObjectPtr GetActiveObject(std::string_view progId) = 0;
  // A new instance; null when it cannot be created.
  virtual AutomationObjectPtr CreateObject(std::string_view progId) = 0;
};

// The automation in force: the platform's own until another is installed.
Automation& TheAutomation();
// Installs another (tests install a RecordingAutomation); null restores the platform's own.
void SetAutomation(std::unique_ptr<Automation> automation);
// The platform's own implementation.
std::unique_ptr<Automation> MakePlatformAutomation();

// The calls of the system's automation code: a failed call is a runtime error whose box offers
// only "Quit", so these return only on success.
AutomationValue CallMember(AutomationObject& object, std::string_view member,
                           const std::vector<AutomationValue>& arguments = {});
AutomationValue GetProperty(AutomationObject& object, std::string_view property);
void PutProperty(AutomationObject& object, std::string_view property, const AutomationValue& value);
// The object held by a value; a value that holds none is a runtime error as above.
AutomationObjectPtr ObjectOf(const AutomationValue& value, std::string_view member);

}  // namespace platform
