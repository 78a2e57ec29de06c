#pragma once

// Screen sizes for layouts that do not follow the orientation, and the reset of all settings.
class QuorivistaUtil {
public:
    QuorivistaUtil() = delete;

    // The shorter side of the main screen, in points, whatever the orientation.
    static double getScreenWidth();
    // The longer side.
    static double getScreenHeight();
    // 1 for a 375-point-wide phone, 2 for a 414-point one, else 0.
    static int getPhoneType();

    // Writes every default the reset restores, empties the password store, then the subtitle
    // colours, and saves the store. Keys without a reset default keep their values.
    static void resetAllSetting();
};
