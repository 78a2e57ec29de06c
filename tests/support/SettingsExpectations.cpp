#include "tests/support/SettingsExpectations.h"

#include "app/settings/SettingsDefaults.h"

namespace qvtest {

const std::vector<std::pair<std::string, kit::Value>>& launchDefaults() {
    static const std::vector<std::pair<std::string, kit::Value>> keys = {
        {"HomePageOpt", "0"},
        {"SMB Delete Enabled", "YES"},
        {"searchForHostTime", "0"},
        {"HostIPAddress", "192.168.1"},
        {"QuickTime Switch", "NO"},
        {"Chromecast Out", "NO"},
        {"Audio Index", "Default"},
        {"Audio Channels", "Default"},
        {"Network Caching", "Default"},
        {"Playback Speed", "1.0"},
        {"TV-Out Index", "Turn on always"},
        {"TV-Out Resolution", "Default"},
        {"TV-Out Tweak Mode", "NO"},
        {"AudioBoost", 50.0},
        {"Main Window Sorting", "Default"},
        {"Dual Core Decoder", "YES"},
        {"Background Audio", "YES"},
        {"Deinterlacing", "NO"},
        {"HighQualityMode", "NO"},
        {"Retina Display", "NO"},
        {"Aspect Ratio", "Default"},
        {"AVPlayer", "YES"},
        {"PlayableFilesPopAlertViewValue", "NO"},
        {"unlinkDropboxPopAlertViewValue", "YES"},
        {"SMBPopAlertViewValue", "NO"},
        {"ftpAutoServersSwitchValue", "YES"},
        {"NFSPopAlertViewValue", "NO"},
        {"UPnPPopAlertViewValue", "NO"},
        {"WebDAVPopAlertViewValue", "NO"},
        {"FTPPopAlertViewValue", "NO"},
        {"SFTPPopAlertViewValue", "NO"},
        {"Lock When Enter Background", "YES"},
        {"isLogIn", "NO"},
        {"currentURL", std::string(settings::kStartPageAddress)},
        {"isEncrypted", "NO"},
        {"Subtitle FontSize", "16"},
        {"Start Playing", "Where Left Off"},
        {"GoogleDrive", "NO"},
    };
    return keys;
}

}  // namespace qvtest
