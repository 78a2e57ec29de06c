#pragma once
#include <string>

#include "kit/ui/VideoFrameSink.h"

namespace qvtest {

// Small media files made by ffmpeg (Debian package ffmpeg) for the players' tests.
struct MediaContent {
    double seconds = 2.0;
    bool video = true;
    bool audio = true;
    int width = 160;  // even sizes: H.264 needs them
    int height = 90;
    // The picture: three horizontal bands, red, green and blue from the top, so that a test can
    // tell which part of the picture it sees.
    std::string title{};  // the file's title tag, when not empty
    int rotation = 0;   // degrees a player turns the picture to show it (MPEG-4 and QuickTime only)
};

// Writes the medium to `path` in the named container ("mp4", "mov", "m4a", "mkv", "mp3", "aac",
// "wav"), whatever the path's extension says; video is H.264 and audio AAC (MP3 in "mp3").
// Fails the calling test when ffmpeg is missing or fails.
void makeMedia(const std::string& path, const std::string& container, const MediaContent& spec = {});

// An HLS presentation (index.m3u8, init.mp4 and fragmented MPEG-4 segments) in `folder`.
void makeHLS(const std::string& folder, const MediaContent& spec = {});

// A picture of eight upright stripes of equal width, from the left red, green, blue, white,
// yellow, magenta, cyan and black, so that a test can tell from a frame how much of the width it
// shows (a crop, an aspect ratio). With `sampleAspect` ("64:45") the pixels are stored with that
// shape; `codec` "mpeg2" writes MPEG-2 video in an MPEG program stream, "h264" H.264 in Matroska.
struct StripesSpec {
    int width = 1280;
    int height = 720;
    double seconds = 4;
    int rate = 25;
    std::string codec = "h264";
    std::string sampleAspect;
};
void makeStripes(const std::string& path, const StripesSpec& spec = {});
// The stripe (0 for red to 7 for black) whose colour the frame has at that pixel; -1 for none.
int stripeAt(const kit::VideoFrame& frame, int x, int y);

}  // namespace qvtest
