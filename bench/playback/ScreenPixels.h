#pragma once
#include <memory>
#include <string>

// What an X display shows, read back from the server (Xlib stays inside ScreenPixels.cpp: its
// macros clash with the program's names).
class ScreenPixels {
public:
    ScreenPixels();
    ~ScreenPixels();
    bool open(const std::string& display);
    void close();
    // The share of the screen's pixels whose colour is vivid (the channels at least 100 apart).
    double vividShare();
    // Paints the root window black, so that the last player's picture is gone.
    void clear();
    // Writes the screen to a binary PPM file (to look at a run).
    bool save(const std::string& path);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
