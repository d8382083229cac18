// OLE Automation through IDispatch, driven with an object that every Windows (and Wine) has:
// the scripting runtime's dictionary. Outlook is not there, so both ways to it fail quietly.
#include <gtest/gtest.h>

#include <string>

#include "platform/automation/automation.h"

namespace platform {
namespace {

class WindowsAutomation : public ::testing::Test {
 protected:
  void SetUp() override {
    automation_ = MakePlatformAutomation();
    automation_->Initialize();
  }
  void TearDown() override { automation_->Uninitialize(); }
  std::unique_ptr<Automation> automation_;
};

TEST_F(WindowsAutomation, LateBoundCallsReadsAndAssignments) {
  AutomationObjectPtr dictionary = automation_->CreateObject("Scripting.Dictionary");
  ASSERT_NE(dictionary, nullptr);
  AutomationValue result;
  ASSERT_TRUE(dictionary->Call("Add", {std::string("ZEL_UM.TXT"), 42LL}, &result));
  ASSERT_TRUE(dictionary->Call("Add", {std::string("Gr\x94\xE1" "e"), std::string("M\x84rz")},
                                &result));
  ASSERT_TRUE(dictionary->Get("Count", &result));
  EXPECT_EQ(std::get<long long>(result), 2);
  ASSERT_TRUE(dictionary->Call("Item", {std::string("ZEL_UM.TXT")}, &result));
  EXPECT_EQ(std::get<long long>(result), 42);
  // Texts go across in code page 850 and come back the same.
  ASSERT_TRUE(dictionary->Call("Item", {std::string("Gr\x94\xE1" "e")}, &result));
  EXPECT_EQ(std::get<std::string>(result), "M\x84rz");
  ASSERT_TRUE(dictionary->Call("Exists", {std::string("zel_um.txt")}, &result));
  EXPECT_EQ(std::get<long long>(result), 0);  // keys compare by binary default
  // A member that does not exist, or a failing call, is a failure result.
  EXPECT_FALSE(dictionary->Call("NoSuchMember", {}, &result));
  EXPECT_FALSE(dictionary->Call("Add", {std::string("ZEL_UM.TXT"), 1LL}, &result));
  EXPECT_FALSE(dictionary->Get("NoSuchProperty", &result));
  ASSERT_TRUE(dictionary->Call("RemoveAll", {}, &result));
  ASSERT_TRUE(dictionary->Get("Count", &result));
  EXPECT_EQ(std::get<long long>(result), 0);
}

TEST_F(WindowsAutomation, PropertyAssignmentTakesEffect) {
  AutomationObjectPtr dictionary = automation_->CreateObject("Scripting.Dictionary");
  ASSERT_NE(dictionary, nullptr);
  AutomationValue result;
  ASSERT_TRUE(dictionary->Put("CompareMode", 1LL));  // text compare: keys without case
  ASSERT_TRUE(dictionary->Get("CompareMode", &result));
  EXPECT_EQ(std::get<long long>(result), 1);
  ASSERT_TRUE(dictionary->Call("Add", {std::string("ZEL_WG.TXT"), 1LL}, &result));
  ASSERT_TRUE(dictionary->Call("Exists", {std::string("zel_wg.txt")}, &result));
  EXPECT_EQ(std::get<long long>(result), -1);  // VARIANT_TRUE
}

TEST_F(WindowsAutomation, ObjectsComeBackAsObjects) {
  AutomationObjectPtr outer = automation_->CreateObject("Scripting.Dictionary");
  AutomationObjectPtr inner = automation_->CreateObject("Scripting.Dictionary");
  ASSERT_TRUE(outer && inner);
  AutomationValue result;
  ASSERT_TRUE(inner->Call("Add", {std::string("k"), 7LL}, &result));
  ASSERT_TRUE(outer->Call("Add", {std::string("inner"), inner}, &result));
  ASSERT_TRUE(outer->Call("Item", {std::string("inner")}, &result));
  AutomationObjectPtr back = ObjectOf(result, "Item");
  ASSERT_TRUE(back->Get("Count", &result));
  EXPECT_EQ(std::get<long long>(result), 1);
}

TEST_F(WindowsAutomation, OutlookIsNeitherRunningNorCreatable) {
  EXPECT_EQ(automation_->GetActiveObject("Outlook.Application"), nullptr);
  EXPECT_EQ(automation_->CreateObject("Outlook.Application"), nullptr);
  EXPECT_EQ(automation_->GetActiveObject("Scripting.Dictionary"), nullptr);  // nothing runs
  EXPECT_EQ(automation_->CreateObject("No.Such.ProgId"), nullptr);
}

}  // namespace
}  // namespace platform
