#include "kit/foundation/RunLoop.h"

#include <glib-unix.h>
#include <glib.h>

#include <cmath>
#include <csignal>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/foundation/Timer.h"

namespace kit {

namespace {
std::thread::id mainThreadId;
RunLoop* mainLoop = nullptr;
std::once_flag mainOnce;
}  // namespace

struct RunLoop::Impl {
    GMainContext* ctx = nullptr;
    std::vector<GMainLoop*> loops;

    using Key = std::pair<Clock::time_point, std::uint64_t>;
    std::map<Key, std::shared_ptr<Timer>> timers;
    std::uint64_t nextSeq = 1;

    std::mutex postMutex;
    std::deque<std::function<void()>> posted;

    GSource* timerSource = nullptr;
    GSource* postSource = nullptr;

    bool timerDue() const {
        return !timers.empty() && timers.begin()->first.first <= Clock::now();
    }

    int timeoutMs() const {
        if (timers.empty()) return -1;
        auto next = timers.begin()->first.first;
        auto now = Clock::now();
        if (next <= now) return 0;
        if (Clock::isFake()) return -1;
        auto ms = std::chrono::duration<double, std::milli>(next - now).count();
        return static_cast<int>(std::min(std::ceil(ms), 2147483647.0));
    }

    void fireDueTimers() {
        auto now = Clock::now();
        std::uint64_t limit = nextSeq;  // timers added while firing wait for the next round
        std::vector<std::shared_ptr<Timer>> due;
        for (auto it = timers.begin(); it != timers.end() && it->first.first <= now;) {
            if (it->first.second < limit) {
                due.push_back(it->second);
                it = timers.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& t : due) {
            if (!t->isValid()) continue;
            if (t->repeats) {
                auto step = Clock::seconds(std::max(t->interval, 0.0001));
                t->due += step;
                if (t->due <= now) t->due = now + step;  // missed firings are skipped
                t->seq = nextSeq++;
                timers.emplace(Key{t->due, t->seq}, t);
            }
            t->fireFromLoop();
        }
    }

    void drainPosted() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(postMutex);
            batch.swap(posted);
        }
        for (auto& fn : batch) fn();
    }

    bool hasPosted() {
        std::lock_guard lock(postMutex);
        return !posted.empty();
    }
};

namespace {
struct LoopSource {
    GSource base;
    RunLoop::Impl* impl;
};

gboolean timerPrepare(GSource* s, gint* timeout) {
    auto* impl = reinterpret_cast<LoopSource*>(s)->impl;
    *timeout = impl->timeoutMs();
    return *timeout == 0;
}
gboolean timerCheck(GSource* s) { return reinterpret_cast<LoopSource*>(s)->impl->timerDue(); }
gboolean timerDispatch(GSource* s, GSourceFunc, gpointer) {
    reinterpret_cast<LoopSource*>(s)->impl->fireDueTimers();
    return G_SOURCE_CONTINUE;
}
GSourceFuncs timerFuncs = {timerPrepare, timerCheck, timerDispatch, nullptr, nullptr, nullptr};

gboolean postPrepare(GSource* s, gint* timeout) {
    *timeout = -1;
    return reinterpret_cast<LoopSource*>(s)->impl->hasPosted();
}
gboolean postCheck(GSource* s) { return reinterpret_cast<LoopSource*>(s)->impl->hasPosted(); }
gboolean postDispatch(GSource* s, GSourceFunc, gpointer) {
    reinterpret_cast<LoopSource*>(s)->impl->drainPosted();
    return G_SOURCE_CONTINUE;
}
GSourceFuncs postFuncs = {postPrepare, postCheck, postDispatch, nullptr, nullptr, nullptr};

GSource* attach(GSourceFuncs* funcs, RunLoop::Impl* impl, GMainContext* ctx, const char* name) {
    GSource* s = g_source_new(funcs, sizeof(LoopSource));
    reinterpret_cast<LoopSource*>(s)->impl = impl;
    g_source_set_priority(s, G_PRIORITY_DEFAULT);
    g_source_set_name(s, name);
    g_source_set_can_recurse(s, TRUE);  // handlers may run nested loops that need timers and posts
    g_source_attach(s, ctx);
    return s;
}
}  // namespace

RunLoop::RunLoop() : d(std::make_unique<Impl>()) {
    d->ctx = g_main_context_default();
    g_main_context_acquire(d->ctx);
    d->postSource = attach(&postFuncs, d.get(), d->ctx, "kit posted calls");
    d->timerSource = attach(&timerFuncs, d.get(), d->ctx, "kit timers");
}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
    std::call_once(mainOnce, [] {
        mainThreadId = std::this_thread::get_id();
        mainLoop = new RunLoop();  // lives for the whole process
    });
    return *mainLoop;
}

bool RunLoop::isMainThread() { return mainLoop && std::this_thread::get_id() == mainThreadId; }

GMainContext* RunLoop::context() const { return d->ctx; }

void RunLoop::run() {
    GMainLoop* loop = g_main_loop_new(d->ctx, FALSE);
    d->loops.push_back(loop);
    g_main_loop_run(loop);
    d->loops.pop_back();
    g_main_loop_unref(loop);
}

void RunLoop::quit() {
    if (!d->loops.empty()) g_main_loop_quit(d->loops.back());
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(timeoutSeconds));
    // A conditon may be changed by another thread without waking the loop: look again often.
    guint tick = g_timeout_add_full(G_PRIORITY_DEFAULT, 10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; },
                                    nullptr, nullptr);
    bool ok = done();
    while (!ok && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(d->ctx, TRUE);
        ok = done();
    }
    g_source_remove(tick);
    return ok;
}

void RunLoop::runFor(double seconds) {
    if (Clock::isFake()) {
        advance(seconds);
        return;
    }
    runUntil([] { return false; }, seconds);
}

void RunLoop::runPending() {
    for (int i = 0; i < 100000 && g_main_context_pending(d->ctx); ++i) g_main_context_iteration(d->ctx, FALSE);
}

void RunLoop::advance(double seconds) {
    if (!Clock::isFake()) {
        runFor(seconds);
        return;
    }
    auto target = Clock::now() + Clock::seconds(seconds);
    runPending();
    for (int guard = 0; guard < 1000000; ++guard) {
        if (d->timers.empty()) break;
        auto next = d->timers.begin()->first.first;
        if (next > target) break;
        if (next > Clock::now()) Clock::setFakeNow(next);
        runPending();
    }
    Clock::setFakeNow(target);
    runPending();
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
    timer->seq = d->nextSeq++;
    d->timers.emplace(Impl::Key{timer->due, timer->seq}, timer);
}

void RunLoop::removeTimer(Timer* timer) {
    auto it = d->timers.find(Impl::Key{timer->due, timer->seq});
    if (it != d->timers.end() && it->second.get() == timer) d->timers.erase(it);
}

double RunLoop::secondsToNextTimer() const {
    if (d->timers.empty()) return -1;
    return std::chrono::duration<double>(d->timers.begin()->first.first - Clock::now()).count();
}

void RunLoop::post(std::function<void()> fn) {
    {
        std::lock_guard lock(d->postMutex);
        d->posted.push_back(std::move(fn));
    }
    g_main_context_wakeup(d->ctx);
}

bool RunLoop::onSignal(int signal, std::function<void()> handler) {
    switch (signal) {
        case SIGHUP: case SIGINT: case SIGTERM: case SIGUSR1: case SIGUSR2: case SIGWINCH: break;
        default: return false;
    }
    GSource* source = g_unix_signal_source_new(signal);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_CONTINUE;
        },
        new std::function<void()>(std::move(handler)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, d->ctx);
    g_source_unref(source);
    return true;
}

void dispatchMain(std::function<void()> fn) { RunLoop::main().post(std::move(fn)); }

void dispatchMainSync(const std::function<void()>& fn) {
    if (RunLoop::isMainThread()) {
        fn();
        return;
    }
    std::promise<void> done;
    RunLoop::main().post([&] {
        fn();
        done.set_value();
    });
    done.get_future().wait();
}

}  // namespace kit
