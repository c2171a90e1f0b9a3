#pragma once
// The player record (Bayline::Data::User) as the remote settings read and write it.
#include <functional>

#include "services/remote_settings.h"

namespace Bayline {
namespace Data {
class User;
}

class UserTestGroups final : public RemoteSettingsUser {
 public:
  /// `user` gives the current record (it may change after the save data is deleted).
  explicit UserTestGroups(std::function<Data::User*()> user) : user_(std::move(user)) {}
  bool testGroupAssigned() const override;
  std::optional<std::string> GetTestGroup(int index) const override;
  void SetTestGroupCount(int count) override;
  void SetTestGroup(int index, const std::optional<std::string>& value) override;
  void AddSurpriseRewardCount(int value) override;

 private:
  std::function<Data::User*()> user_;
};

}  // namespace Bayline
