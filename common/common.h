#pragma once
// Access to the player's record and its saving, shared by every screen.
#include "data/save_data.h"
#include "data/user.h"

namespace Bayline {

class Common {
 public:
  /// The persistent player record, read (or created) on first use in a run from "bl-user-prod";
  /// the next run reads it again.
  static Data::User& user();
  static Merrow::Stowage::SaveData<Data::User>& savedUserData();

  /// The writer saves go through; the core hands it over at boot and takes it back when it ends.
  static void SetFileWriter(Quillon::FileWriter* fileWriter);
  static bool SaveUserData() { return SaveUserData(false); }
  /// Saves the record through the file writer (false while there is none). A new calendar day resets the daily
  /// missions first; with onlyWhenDateChange, a save on the same day is skipped (false).
  static bool SaveUserData(bool onlyWhenDateChange);
  static bool TrySaveUserDataIfDateChanged() { return SaveUserData(true); }
  /// Development builds: the identifier contains "dev", or the program runs in an editor.
  static bool IsDevelopment();
  /// Deletes the player record, every stored preference and the level results.
  static void DeleteUserData();

  /// Forgets the loaded record (tests, and a change of data folder).
  static void ResetForTests();
};

}  // namespace Bayline
