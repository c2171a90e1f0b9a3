#pragma once
// Facts of the device and the application.
#include <string>

namespace Engine {

enum class SystemLanguage { English, Japanese, Chinese, ChineseSimplified, ChineseTraditional, Korean, Unknown };
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };
enum class RuntimePlatform { LinuxPlayer, Android, IPhonePlayer, LinuxEditor };

struct Platform {
  // The application's own facts: the application sets them at start (the engine knows none).
  static inline std::string name;        // folder name of the data folder
  static inline std::string version;
  static inline std::string identifier;  // reverse-domain application id
  static inline RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  static inline bool isEditor = false;
  static inline bool headless = false;
  /// Nobody answers the screens (autoplay in a window): the reward screens that wait for a tap
  /// and the house ads answer and close themselves as they do headless.
  static inline bool unattended = false;
  static bool answersItself() { return headless || unattended; }
  static inline std::string dataPath;  // persistent data folder, no trailing slash

  static SystemLanguage systemLanguage();
  /// Forces the language (the --lang option); Unknown clears the override.
  static void OverrideLanguage(SystemLanguage lang);
  static NetworkReachability internetReachability();
  /// Simulates going offline (or back online).
  static void OverrideReachability(bool reachable);

  /// $XDG_DATA_HOME/<name>, else ~/.local/share/<name>, else ./<name>-data.
  static std::string DefaultDataPath();
  static SystemLanguage ParseLanguage(const std::string& code);  // "en", "ja", "cn", "zh_CN", ...
  /// The engine's own version line: the libraries it runs on, as linked.
  static std::string EngineVersion();

  /// The screen the game draws on, as the device reports it.
  struct ScreenFacts {
    int width = 0;  // pixels
    int height = 0;
    float dpi = 0;  // dots per inch
  };
  /// The open window's drawable size and the dpi of the display it is on (SDL's figure, in
  /// drawable pixels); with no window open (headless), the headless screen size
  /// (`Camera::screenSize`) at `headlessDpi`.
  static ScreenFacts Screen();
  /// The dpi a run without a window reports: there is no display to ask.
  static inline float headlessDpi = 96;
};

}  // namespace Engine
