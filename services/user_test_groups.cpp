/*
 * Passes each test-group call to the player record that the stored function gives at that moment;
 * without a function or a record, reads answer false or nullopt and writes do nothing.
 */
#include "services/user_test_groups.h"

#include "data/user.h"

namespace Bayline {

bool UserTestGroups::testGroupAssigned() const {
  // Calling an empty std::function throws, hence the test before the call.
  Data::User* u = user_ ? user_() : nullptr;
  return u && u->testGroupAssigned();
}
std::optional<std::string> UserTestGroups::GetTestGroup(int index) const {
  Data::User* u = user_ ? user_() : nullptr;
  return u ? u->GetTestGroup(index) : std::nullopt;
}
void UserTestGroups::SetTestGroupCount(int count) {
  if (Data::User* u = user_ ? user_() : nullptr) u->SetTestGroupCount(count);
}
void UserTestGroups::SetTestGroup(int index, const std::optional<std::string>& value) {
  if (Data::User* u = user_ ? user_() : nullptr) u->SetTestGroup(index, value);
}
void UserTestGroups::AddSurpriseRewardCount(int value) {
  if (Data::User* u = user_ ? user_() : nullptr) u->AddSurpriseRewardCount(value);
}

}  // namespace Bayline
