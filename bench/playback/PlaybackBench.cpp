// Playback at a dedicated player's cost: seven clips made with ffmpeg, each played for a while in
// a window under one Xvfb by our engine player (the program itself, opened with the clip), our
// second player where it takes the clip (this program in its player mode: the second player's
// screen in a presenter's window), VLC (cvlc with its X11 output, as an unprivileged user) and
// mpv (--vo=x11). Every player shows the video at 768 x 432 and sends its sound to a null
// output. Measured per run, from the first picture on the screen: CPU seconds of the whole
// process per second of media, frames shown against frames expected, peak resident memory, and
// the time from launch to the first picture. Medians of the runs (players alternate within each
// run), then the ratios against VLC.
//
//   bench_playback [--runs N] [--seconds S] [--clips DIR] [--only NAME] [--players a,b,...]
#include <glib-unix.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/player/MainViewController.h"
#include "bench/playback/ScreenPixels.h"
#include "engine/VideoOutput.h"
#include "kit/foundation/RunLoop.h"
#include "kit/gtk/Presenter.h"
#include "kit/ui/NavigationController.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/Application.h"
#include "kit/ui/Device.h"
#include "kit/ui/Window.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// ---- Clips ---------------------------------------------------------------------------------

struct Clip {
    std::string name;   // as the table shows it
    std::string file;   // in the clips folder
    double fps;
    bool secondPlayer;  // a file the second player takes (MPEG-4)
    std::string ffmpeg; // arguments after the inputs
    int width, height;
    bool subtitles = false;
};

constexpr double kClipSeconds = 30;

std::vector<Clip> clips() {
    return {
        {"H.264 1280x720 30 fps", "h264-720p30.mp4", 30, true,
         "-c:v libx264 -preset veryfast -b:v 3M -maxrate 4M -bufsize 6M -g 60 -pix_fmt yuv420p -c:a aac -b:a 128k -f mp4",
         1280, 720},
        {"H.264 1920x1080 60 fps", "h264-1080p60.mp4", 60, true,
         "-c:v libx264 -preset veryfast -b:v 8M -maxrate 10M -bufsize 16M -g 120 -pix_fmt yuv420p -c:a aac -b:a 128k -f mp4",
         1920, 1080},
        {"H.264 3840x2160 30 fps", "h264-2160p30.mp4", 30, true,
         "-c:v libx264 -preset veryfast -b:v 20M -maxrate 25M -bufsize 40M -g 60 -pix_fmt yuv420p -c:a aac -b:a 128k -f mp4",
         3840, 2160},
        {"HEVC 1920x1080 30 fps", "hevc-1080p30.mp4", 30, true,
         "-c:v libx265 -preset veryfast -b:v 4M -x265-params log-level=error:keyint=60 -tag:v hvc1 -pix_fmt yuv420p "
         "-c:a aac -b:a 128k -f mp4",
         1920, 1080},
        {"VP9 1920x1080 30 fps", "vp9-1080p30.webm", 30, false,
         "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -row-mt 1 -b:v 4M -g 60 -pix_fmt yuv420p -c:a libopus -b:a 128k -f webm",
         1920, 1080},
        {"MPEG-2 720x576i 25 fps", "mpeg2-576i25.mpg", 25, false,
         "-c:v mpeg2video -b:v 6M -maxrate 8M -bufsize 1835k -g 12 -flags +ilme+ildct -top 1 -aspect 16:9 "
         "-pix_fmt yuv420p -c:a mp2 -b:a 192k -f vob",
         720, 576},
        {"H.264 1080p30 MKV with a styled ASS track", "h264-1080p30-ass.mkv", 30, false,
         "-c:v libx264 -preset veryfast -b:v 5M -g 60 -pix_fmt yuv420p -c:a aac -b:a 128k -c:s ass -f matroska", 1920, 1080, true},
    };
}

int run(const std::string& command) { return std::system(command.c_str()); }

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A subtitle track with styles of its own: two styles with outline, shadow, colours and a
// position override, a new cue every second and a half.
void writeStyledSubtitles(const std::string& path) {
    std::ofstream out(path);
    out << "[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n"
           "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
           "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
           "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
           "Style: Main,Open Sans,64,&H00FFFFFF,&H000000FF,&H00202020,&H80000000,0,0,0,0,100,100,0,0,1,4,2,2,60,60,"
           "50,1\n"
           "Style: Sign,Open Sans,48,&H0000E0FF,&H000000FF,&H00400000,&H80000000,1,1,0,0,100,100,2,0,1,3,0,8,60,60,"
           "40,1\n\n"
           "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
    auto stamp = [](double t) {
        char b[32];
        std::snprintf(b, sizeof b, "%d:%02d:%02d.%02d", int(t) / 3600, int(t) / 60 % 60, int(t) % 60,
                      int(std::lround(t * 100)) % 100);
        return std::string(b);
    };
    for (int i = 0; i * 1.5 < kClipSeconds; ++i) {
        const double from = i * 1.5, to = from + 1.4;
        out << "Dialogue: 0," << stamp(from) << "," << stamp(to) << ",Main,,0,0,0,,Line " << i
            << " of the styled track, {\\i1}in italics{\\i0} and {\\c&H00FF80&}in colour\n";
        if (i % 2 == 0)
            out << "Dialogue: 1," << stamp(from) << "," << stamp(to) << ",Sign,,0,0,0,,{\\pos(480,120)\\frz5}Sign " << i
                << "\n";
    }
}

// Makes the clips that are missing: moving, noisy pictures (so that the encoders spend a
// realistic bitrate) and a tone.
bool makeClips(const std::string& folder) {
    fs::create_directories(folder);
    for (const auto& c : clips()) {
        const std::string path = folder + "/" + c.file;
        if (fs::exists(path)) continue;
        std::fprintf(stderr, "making %s\n", c.file.c_str());
        char source[256];
        std::snprintf(source, sizeof source, "testsrc2=size=%dx%d:rate=%g,noise=alls=12:allf=t+u", c.width, c.height,
                      c.fps);
        std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i " + quoted(source) +
                          " -f lavfi -i sine=f=440:r=48000 -t " + std::to_string(int(kClipSeconds));
        if (c.subtitles) {
            const std::string ass = folder + "/styled.ass";
            writeStyledSubtitles(ass);
            cmd += " -i " + quoted(ass) + " -map 0:v -map 1:a -map 2:s";
        }
        cmd += " " + c.ffmpeg + " -shortest " + quoted(path + ".part") + " && mv " + quoted(path + ".part") + " " +
               quoted(path);
        if (run(cmd) != 0) {
            std::fprintf(stderr, "ffmpeg could not make %s\n", c.file.c_str());
            return false;
        }
    }
    return true;
}

// ---- Processes -------------------------------------------------------------------------------

struct Process {
    pid_t pid = -1;
    Clock::time_point started;
};

Process spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::string& log) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (env.count(key) || key == "DBUS_SESSION_BUS_ADDRESS" || key == "WAYLAND_DISPLAY") continue;
        environment.push_back(entry);
    }
    for (auto& [k, v] : env) environment.push_back(k + "=" + v);
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Process p;
    p.started = Clock::now();
    if (posix_spawnp(&p.pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return p;
}

// Ends a process this program started: asks, then insists after five seconds.
void stop(Process& p) {
    if (p.pid <= 0) return;
    kill(p.pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(p.pid, nullptr, WNOHANG) == p.pid) {
            p.pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(p.pid, SIGKILL);
    waitpid(p.pid, nullptr, 0);
    p.pid = -1;
}

bool alive(pid_t pid) { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

// CPU seconds of the whole process (every thread) so far.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = s.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(s.substr(close + 2));
    std::string f;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> f; ++i) {
        if (i == 14) utime = std::stod(f);
        if (i == 15) {
            stime = std::stod(f);
            break;
        }
    }
    return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Peak resident memory in MiB.
double peakRss(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// ---- The screen --------------------------------------------------------------------------------

// The Xvfb all players share, on a free display.
struct Screen {
    Process xvfb;
    std::string display;
    ScreenPixels pixels;
    static constexpr int kWidth = 1280, kHeight = 1100;

    bool start() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const std::string fd = std::to_string(fds[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> argv = {"Xvfb", "-displayfd", fd, "-screen", "0",
                                         std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24",
                                         "-nolisten", "tcp", "-noreset"};
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        xvfb.started = Clock::now();
        const int rc = posix_spawnp(&xvfb.pid, "Xvfb", &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) return false;
        std::string number;
        char c;
        pollfd pfd{fds[0], POLLIN, 0};
        while (poll(&pfd, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        display = ":" + number;
        return pixels.open(display);
    }
    ~Screen() {
        pixels.close();
        stop(xvfb);
    }

    // Waits for the first picture (a twelfth of the screen vividly coloured: the test pictures
    // are, the players' own screens before them are not), or the time-out.
    std::optional<Clock::time_point> firstPicture(pid_t pid, double timeout) {
        const auto start = Clock::now();
        while (secondsSince(start) < timeout && alive(pid)) {
            const auto at = Clock::now();
            if (pixels.vividShare() >= 0.08) return at;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }
};

// ---- Frame counts ------------------------------------------------------------------------------

struct FrameCount {
    double shown = -1, dropped = -1;
    double windowPaints = -1;  // our players: how often the window's views were painted, not only the video
};

// Our players: the kit's counters, written on SIGUSR1 to QUORIVISTA_VIDEO_STATISTICS.
FrameCount ourCount(pid_t pid, const std::string& file) {
    fs::remove(file);
    kill(pid, SIGUSR1);
    for (int i = 0; i < 300 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(file);
    std::string key;
    double value;
    FrameCount c;
    while (in >> key >> value) {
        if (key == "presented") c.shown = value;
        if (key == "dropped") c.dropped = value;
        if (key == "window-paints") c.windowPaints = value;
    }
    return c;
}

// A question on a Unix socket and the answer that comes within half a second.
std::string ask(const std::string& socketPath, const std::string& question, const std::string& until) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        write(fd, question.data(), question.size()) == ssize_t(question.size())) {
        const auto start = Clock::now();
        char buf[4096];
        pollfd pfd{fd, POLLIN, 0};
        while (secondsSince(start) < 0.5 && answer.find(until) == std::string::npos && poll(&pfd, 1, 100) >= 0) {
            if (!(pfd.revents & POLLIN)) continue;
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            answer.append(buf, std::size_t(n));
        }
    }
    close(fd);
    return answer;
}

double numberAfter(const std::string& text, const std::string& label) {
    auto at = text.find(label);
    if (at == std::string::npos) return -1;
    at = text.find_first_of("0123456789", at + label.size());
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at);
}

// VLC: its remote-control interface's statistics.
FrameCount vlcCount(const std::string& socketPath) {
    std::string answer = ask(socketPath, "stats\n", "end of statistical info");
    return {numberAfter(answer, "frames displayed"), numberAfter(answer, "frames lost")};
}

// mpv: its JSON interface; shown is the frames it reached less those it dropped.
FrameCount mpvCount(const std::string& socketPath) {
    auto property = [&](const std::string& name) {
        std::string answer = ask(socketPath, "{\"command\":[\"get_property\",\"" + name + "\"]}\n", "\n");
        return numberAfter(answer, "\"data\":");
    };
    const double reached = property("estimated-frame-number");
    const double dropped = property("frame-drop-count") + std::max(0.0, property("decoder-frame-drop-count"));
    return {reached - dropped, dropped};
}

// ---- Players -----------------------------------------------------------------------------------

struct Measurement {
    double cpuPerSecond = NAN, xCpuPerSecond = NAN, shown = NAN, dropped = NAN, rss = NAN, firstPicture = NAN;
    double windowPaints = NAN;
};

struct Player {
    std::string name;
    std::function<bool(const Clip&)> applies;
    // The command and environment for the clip; `work` is a folder of the run's own.
    std::function<Process(const Clip&, const std::string& path, const std::string& work, const Screen&)> launch;
    std::function<FrameCount(pid_t, const std::string& work)> count;
};

std::string unprivilegedUser() {
    for (const char* name : {"nobody"})
        if (getpwnam(name)) return name;
    return "";
}

std::vector<Player> players(const std::string& self, const std::string& program) {
    auto statsFile = [](const std::string& work) { return work + "/stats"; };
    return {
        {"ours", [](const Clip&) { return true; },
         [=](const Clip&, const std::string& path, const std::string& work, const Screen& s) {
             return spawn({program, "--home", work + "/home", "--interface", "lo", "--device", "tablet", path},
                          {{"DISPLAY", s.display}, {"QUORIVISTA_AUDIO_SINK", "fakesink"},
                           {"QUORIVISTA_VIDEO_STATISTICS", statsFile(work)}},
                          work + "/log");
         },
         [=](pid_t pid, const std::string& work) { return ourCount(pid, statsFile(work)); }},
        {"ours (second)", [](const Clip& c) { return c.secondPlayer; },
         [=](const Clip&, const std::string& path, const std::string& work, const Screen& s) {
             return spawn({self, "--second-player", path},
                          {{"DISPLAY", s.display}, {"QUORIVISTA_AUDIO_SINK", "fakesink"},
                           {"QUORIVISTA_VIDEO_STATISTICS", statsFile(work)}, {"HOME", work}},
                          work + "/log");
         },
         [=](pid_t pid, const std::string& work) { return ourCount(pid, statsFile(work)); }},
        {"VLC", [](const Clip&) { return true; },
         [=](const Clip&, const std::string& path, const std::string& work, const Screen& s) {
             // cvlc refuses to run as root.
             std::vector<std::string> argv;
             if (geteuid() == 0)
                 argv = {"setpriv", "--reuid=" + unprivilegedUser(), "--regid=nogroup", "--clear-groups", "--"};
             for (auto a : {"cvlc", "--no-video-title-show", "--aout=adummy", "--vout=xcb_x11", "--width=768",
                            "--height=432", "--no-autoscale", "--extraintf=oldrc", "--rc-fake-tty"})
                 argv.push_back(a);
             argv.push_back("--rc-unix=" + work + "/vlc.sock");
             argv.push_back(path);
             return spawn(argv, {{"DISPLAY", s.display}, {"HOME", work}}, work + "/log");
         },
         [](pid_t, const std::string& work) { return vlcCount(work + "/vlc.sock"); }},
        {"mpv", [](const Clip&) { return true; },
         [=](const Clip&, const std::string& path, const std::string& work, const Screen& s) {
             return spawn({"mpv", "--vo=x11", "--ao=null", "--geometry=768x432+0+0", "--no-terminal", "--no-config",
                           "--osc=no", "--input-ipc-server=" + work + "/mpv.sock", path},
                          {{"DISPLAY", s.display}, {"HOME", work}}, work + "/log");
         },
         [](pid_t, const std::string& work) { return mpvCount(work + "/mpv.sock"); }},
    };
}

Measurement measure(const Player& player, const Clip& clip, const std::string& path, Screen& screen, double seconds,
                    const std::string& work) {
    Measurement m;
    fs::remove_all(work);
    fs::create_directories(work + "/home");
    // The unprivileged player writes its sockets and settings here.
    chmod(work.c_str(), 0777);
    screen.pixels.clear();
    Process p = player.launch(clip, path, work, screen);
    if (p.pid <= 0) return m;
    auto first = screen.firstPicture(p.pid, 30);
    if (!first) {
        // What the screen showed instead, kept with the player's log.
        const std::string kept = work + "-" + std::to_string(p.pid);
        screen.pixels.save(work + "/screen.ppm");
        stop(p);
        fs::rename(work, kept);
        std::fprintf(stderr, "  %s showed no picture of %s (%.1f%% of the screen vivid; screen and log: %s)\n",
                     player.name.c_str(), clip.file.c_str(), 100 * screen.pixels.vividShare(), kept.c_str());
        return m;
    }
    m.firstPicture = std::chrono::duration<double>(*first - p.started).count();
    const double cpu0 = cpuSeconds(p.pid), x0 = cpuSeconds(screen.xvfb.pid);
    const FrameCount c0 = player.count(p.pid, work);
    const auto from = Clock::now();
    std::this_thread::sleep_until(from + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    const double elapsed = secondsSince(from);
    const FrameCount c1 = player.count(p.pid, work);
    m.cpuPerSecond = (cpuSeconds(p.pid) - cpu0) / elapsed;
    m.xCpuPerSecond = (cpuSeconds(screen.xvfb.pid) - x0) / elapsed;
    m.rss = peakRss(p.pid);
    if (c0.shown >= 0 && c1.shown >= 0) m.shown = (c1.shown - c0.shown) * seconds / elapsed;
    if (c0.dropped >= 0 && c1.dropped >= 0) m.dropped = c1.dropped - c0.dropped;
    if (c0.windowPaints >= 0 && c1.windowPaints >= 0) m.windowPaints = c1.windowPaints - c0.windowPaints;
    stop(p);
    return m;
}

double median(std::vector<double> v) {
    std::erase_if(v, [](double d) { return std::isnan(d); });
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string fmt(double v, const char* f = "%.2f") {
    if (std::isnan(v)) return "-";
    char b[32];
    std::snprintf(b, sizeof b, f, v);
    return b;
}

// ---- The second player's mode --------------------------------------------------------------

// This program as our second player: its screen, as the lists push it, in a presenter's window
// of the tablet's size, playing the clip until it is told to end.
int secondPlayer(const std::string& path) {
    if (!kit::gtk::Presenter::displayAvailable()) return 2;
    auto presenter = std::make_unique<kit::gtk::Presenter>(false);
    presenter->registerInstance();
    const std::string home = fs::temp_directory_path() / ("qv-second-" + std::to_string(getpid()));
    kit::Paths::setHome(home);
    auto& loop = kit::RunLoop::main();
    kit::UserDefaults::standardUserDefaults().open(kit::Paths::preferencesFile());
    auto stopLoop = [](gpointer) -> gboolean {
        kit::RunLoop::main().quit();
        return G_SOURCE_REMOVE;
    };
    g_unix_signal_add(SIGTERM, stopLoop, nullptr);
    {
        kit::Device::currentDevice().configure("tablet");
        auto window = std::make_shared<kit::Window>();
        window->makeKeyAndVisible();
        auto nav = std::make_shared<kit::NavigationController>(std::make_shared<kit::ViewController>());
        window->setRootViewController(nav);
        auto second = std::make_shared<MainViewController>();
        second->setFilePath(path);
        nav->setNavigationBarHidden(true, false);
        nav->pushViewController(second, false);
        presenter->setScaleHandler([](int scale) { engine::VideoOutput::setScreenScale(scale); });
        presenter->show();
        loop.run();
        nav->popToRootViewControllerAnimated(false);
        loop.runFor(0.1);
        window->setRootViewController(nullptr);
    }
    presenter.reset();
    fs::remove_all(home);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--second-player") return secondPlayer(args[1]);

    const std::string self = fs::canonical("/proc/self/exe");
    const fs::path build = fs::path(self).parent_path().parent_path();
    std::string program = (build / "app" / "quorivista").string();
    std::string clipFolder = (build / "playback-clips").string();
    int runs = 3;
    double seconds = 20;
    std::string only;
    std::string playerList;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--runs") runs = std::max(1, std::atoi(args[i + 1].c_str()));
        else if (args[i] == "--seconds") seconds = std::max(1.0, std::atof(args[i + 1].c_str()));
        else if (args[i] == "--clips") clipFolder = args[i + 1];
        else if (args[i] == "--only") only = args[i + 1];
        else if (args[i] == "--players") playerList = args[i + 1];
    }
    if (!fs::exists(program)) {
        std::fprintf(stderr, "no program at %s: build the target quorivista in this build folder\n", program.c_str());
        return 1;
    }
    if (!makeClips(clipFolder)) return 1;
    // The unprivileged player reads the clips from here.
    chmod(clipFolder.c_str(), 0755);

    Screen screen;
    if (!screen.start()) {
        std::fprintf(stderr, "Xvfb (package xvfb) did not start\n");
        return 1;
    }
    auto all = players(self, program);
    if (!playerList.empty())
        std::erase_if(all, [&](const Player& p) { return ("," + playerList + ",").find("," + p.name + ",") == std::string::npos; });
    const std::string work = (fs::temp_directory_path() / ("qv-playback-" + std::to_string(getpid()))).string();

    struct Row {
        Clip clip;
        std::map<std::string, std::vector<Measurement>> runs;
    };
    std::vector<Row> rows;
    for (const auto& clip : clips()) {
        if (!only.empty() && clip.file.find(only) == std::string::npos) continue;
        Row row{clip, {}};
        const std::string path = clipFolder + "/" + clip.file;
        for (int r = 0; r < runs; ++r) {
            // The players alternate, each run starting with the next one.
            for (std::size_t k = 0; k < all.size(); ++k) {
                const Player& p = all[(k + r) % all.size()];
                if (!p.applies(clip)) continue;
                Measurement m = measure(p, clip, path, screen, seconds, work);
                std::fprintf(stderr,
                             "%-42s %-14s run %d: cpu %s/s, X %s/s, shown %s of %d, dropped %s, window painted %s times, "
                             "rss %s MiB, first %s s\n",
                             clip.name.c_str(), p.name.c_str(), r + 1, fmt(m.cpuPerSecond).c_str(),
                             fmt(m.xCpuPerSecond).c_str(), fmt(m.shown, "%.0f").c_str(), int(clip.fps * seconds),
                             fmt(m.dropped, "%.0f").c_str(), fmt(m.windowPaints, "%.0f").c_str(), fmt(m.rss, "%.0f").c_str(),
                             fmt(m.firstPicture).c_str());
                row.runs[p.name].push_back(m);
            }
        }
        rows.push_back(std::move(row));
    }
    fs::remove_all(work);

    auto med = [](const std::vector<Measurement>& v, double Measurement::*field) {
        std::vector<double> values;
        for (auto& m : v) values.push_back(m.*field);
        return median(values);
    };
    auto has = [&](const Row& row, const std::string& name) { return row.runs.count(name) != 0; };
    std::printf("\nPlayback, medians of %d runs of %g s (players alternating), video at 768x432, sound to a null output\n\n",
                runs, seconds);
    std::printf("| clip | CPU s per media s: ours | second | cvlc (X11) | mpv --vo=x11 | ours / VLC | second / VLC "
                "| frames shown: ours | second | VLC | expected | peak RSS MiB: ours / second / VLC | ours / VLC "
                "| first picture s: ours / second / VLC | ours / VLC | Xvfb CPU s/s: ours / VLC |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& row : rows) {
        auto get = [&](const std::string& name, double Measurement::*field) {
            return has(row, name) ? med(row.runs.at(name), field) : NAN;
        };
        const double ours = get("ours", &Measurement::cpuPerSecond), second = get("ours (second)", &Measurement::cpuPerSecond),
                     vlc = get("VLC", &Measurement::cpuPerSecond), mpv = get("mpv", &Measurement::cpuPerSecond);
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %d | %s / %s / %s | %s | %s / %s / %s | %s | %s / %s |\n",
                    row.clip.name.c_str(), fmt(ours).c_str(), fmt(second).c_str(), fmt(vlc).c_str(), fmt(mpv).c_str(),
                    fmt(ours / vlc, "%.2fx").c_str(), fmt(second / vlc, "%.2fx").c_str(),
                    fmt(get("ours", &Measurement::shown), "%.0f").c_str(),
                    fmt(get("ours (second)", &Measurement::shown), "%.0f").c_str(),
                    fmt(get("VLC", &Measurement::shown), "%.0f").c_str(), int(row.clip.fps * seconds),
                    fmt(get("ours", &Measurement::rss), "%.0f").c_str(),
                    fmt(get("ours (second)", &Measurement::rss), "%.0f").c_str(),
                    fmt(get("VLC", &Measurement::rss), "%.0f").c_str(),
                    fmt(get("ours", &Measurement::rss) / get("VLC", &Measurement::rss), "%.2fx").c_str(),
                    fmt(get("ours", &Measurement::firstPicture)).c_str(),
                    fmt(get("ours (second)", &Measurement::firstPicture)).c_str(),
                    fmt(get("VLC", &Measurement::firstPicture)).c_str(),
                    fmt(get("ours", &Measurement::firstPicture) / get("VLC", &Measurement::firstPicture), "%.2fx").c_str(),
                    fmt(get("ours", &Measurement::xCpuPerSecond)).c_str(),
                    fmt(get("VLC", &Measurement::xCpuPerSecond)).c_str());
    }
    std::printf("\nAims: CPU at most VLC's (1.2x at the least), every frame shown at 1080p60 and 4K, peak RSS at most "
                "1.2x VLC's, first picture at most 1.5x VLC's.\n");
    return 0;
}
