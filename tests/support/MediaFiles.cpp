#include "tests/support/MediaFiles.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/TempDir.h"

namespace qvtest {

namespace {
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string inputs(const MediaContent& spec) {
    std::ostringstream cmd;
    const int band = spec.height / 3;
    if (spec.video)
        cmd << " -f lavfi -i \"color=c=red:s=" << spec.width << "x" << band << ":d=" << spec.seconds
            << "[a];color=c=green:s=" << spec.width << "x" << band << ":d=" << spec.seconds
            << "[b];color=c=blue:s=" << spec.width << "x" << (spec.height - 2 * band) << ":d=" << spec.seconds
            << "[c];[a][b][c]vstack=3,format=yuv420p\"";
    if (spec.audio) cmd << " -f lavfi -i sine=frequency=440:duration=" << spec.seconds;
    return cmd.str();
}

void runFFmpeg(const std::string& args) {
    std::string output;
    const int status = run("ffmpeg -nostdin -loglevel error -y" + args + " 2>&1", &output);
    if (status == 127) FAIL() << "ffmpeg is missing: install the Debian package ffmpeg (scripts/setup)";
    ASSERT_EQ(status, 0) << "ffmpeg" << args << "\n" << output;
}
}  // namespace

void makeMedia(const std::string& path, const std::string& container, const MediaContent& spec) {
    std::string codecs;
    std::string format = container;
    if (container == "mp3") {
        codecs = " -vn -c:a libmp3lame";
    } else if (container == "aac") {
        codecs = " -vn -c:a aac";
        format = "adts";
    } else if (container == "wav") {
        codecs = " -vn -c:a pcm_s16le";
    } else if (container == "m4a") {
        codecs = " -vn -c:a aac";
        format = "ipod";
    } else {
        codecs = " -c:v libx264 -preset ultrafast -g 10 -c:a aac";
        if (container == "mkv") format = "matroska";
    }
    const std::string tags = spec.title.empty() ? std::string() : " -metadata title=" + quoted(spec.title);
    if (spec.rotation == 0) {
        runFFmpeg(inputs(spec) + codecs + tags + " -shortest -f " + format + " " + quoted(path));
        return;
    }
    // ffmpeg writes the rotation into the track header only when it copies the streams.
    TempDir tmp;
    const std::string plain = tmp / ("plain." + container);
    runFFmpeg(inputs(spec) + codecs + tags + " -shortest -f " + format + " " + quoted(plain));
    runFFmpeg(" -i " + quoted(plain) + " -c copy -metadata:s:v:0 rotate=" + std::to_string(spec.rotation) + " -f " +
              format + " " + quoted(path));
}

void makeHLS(const std::string& folder, const MediaContent& spec) {
    runFFmpeg(inputs(spec) + " -c:v libx264 -preset ultrafast -g 10 -c:a aac -shortest -f hls -hls_time 1" +
              " -hls_playlist_type vod -hls_segment_type fmp4 -hls_segment_filename " +
              quoted(folder + "/seg%03d.m4s") + " " +
              quoted(folder + "/index.m3u8"));
}

void makeStripes(const std::string& path, const StripesSpec& spec) {
    static const char* const colours[] = {"red", "lime", "blue", "white", "yellow", "magenta", "cyan", "black"};
    std::ostringstream graph;
    for (int i = 0; i < 8; ++i)
        graph << "color=c=" << colours[i] << ":s=" << spec.width / 8 << "x" << spec.height << ":r=" << spec.rate
              << ":d=" << spec.seconds << "[s" << i << "];";
    for (int i = 0; i < 8; ++i) graph << "[s" << i << "]";
    graph << "hstack=8,format=yuv420p";
    if (!spec.sampleAspect.empty()) graph << ",setsar=" << spec.sampleAspect;
    std::string codec = spec.codec == "mpeg2" ? " -c:v mpeg2video -q:v 4 -f vob"
                                              : " -c:v libx264 -preset ultrafast -g 25 -f matroska";
    // MPEG-2 stores the display aspect, which ffmpeg takes from this rather than from the pixels.
    if (const auto colon = spec.sampleAspect.find(':'); colon != std::string::npos)
        codec += " -aspect " + std::to_string(spec.width * std::stoi(spec.sampleAspect.substr(0, colon))) + ":" +
                 std::to_string(spec.height * std::stoi(spec.sampleAspect.substr(colon + 1)));
    runFFmpeg(" -f lavfi -i \"" + graph.str() + "\"" + codec + " " + quoted(path));
}

int stripeAt(const kit::VideoFrame& frame, int x, int y) {
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return -1;
    const std::uint8_t* p = frame.pixels.data() + std::size_t(y) * frame.stride + std::size_t(x) * 4;
    const bool r = p[2] > 160, g = p[1] > 160, b = p[0] > 160;
    const bool r0 = p[2] < 90, g0 = p[1] < 90, b0 = p[0] < 90;
    struct Rgb {
        bool r, g, b;
    };
    static const Rgb stripes[] = {{true, false, false}, {false, true, false}, {false, false, true}, {true, true, true},
                                  {true, true, false},  {true, false, true},  {false, true, true},  {false, false, false}};
    for (int i = 0; i < 8; ++i) {
        const Rgb& c = stripes[i];
        if ((c.r ? r : r0) && (c.g ? g : g0) && (c.b ? b : b0)) return i;
    }
    return -1;
}

}  // namespace qvtest
