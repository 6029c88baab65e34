#include "mpeg/WriteBehind.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/win32/FileApi.h"

namespace mpdx {

struct WriteBehind::Helper {
    struct Call {
        File* file;
        int64_t start, startLength; // started on its way to the disk
        int64_t drop, dropLength;   // then offered to leave the cache (length 0: none)
    };

    Helper() : thread([this] { work(); }) {}
    ~Helper() {
        {
            std::lock_guard<std::mutex> guard(lock);
            ending = true;
        }
        changed.notify_all();
        thread.join(); // after the calls still queued
    }

    void post(const Call& call) {
        {
            std::lock_guard<std::mutex> guard(lock);
            calls.push_back(call);
        }
        changed.notify_all();
    }

    void work() {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            changed.wait(guard, [this] { return ending || !calls.empty(); });
            if (calls.empty())
                return;
            const Call call = calls.front();
            calls.pop_front();
            guard.unlock();
            call.file->startWriteOut(call.start, call.startLength);
            if (call.dropLength > 0)
                call.file->dropCached(call.drop, call.dropLength);
            guard.lock();
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    std::deque<Call> calls;
    bool ending = false;
    std::thread thread;
};

WriteBehind::WriteBehind(WriteBackDue writeBackDue) : writeBackDue(writeBackDue) {}
WriteBehind::~WriteBehind() = default;
WriteBehind::WriteBehind(WriteBehind&&) noexcept = default;
WriteBehind& WriteBehind::operator=(WriteBehind&&) noexcept = default;

bool WriteBehind::systemWriteBackDue() {
    return IsSystemWriteBackDue();
}

void WriteBehind::finish() {
    helper.reset();
}

void WriteBehind::written(File& file, int64_t end) {
    if (end < started) { // written over from further back: start afresh there
        started = previous = dropped = end;
        return;
    }
    if (end - started < kStretch)
        return;
    if (!writeBackDue()) { // the system's write-back takes what was written so far
        started = previous = dropped = end;
        return;
    }
    if (!helper)
        helper = std::make_unique<Helper>();
    // The stretches started before leave the cache as far as they are on the disk; each is offered
    // twice, one and two stretches after it was started, so that one still on its way at the first
    // offer mostly goes at the second.
    helper->post({&file, started, end - started, dropped, started > dropped ? started - dropped : 0});
    dropped = previous;
    previous = started;
    started = end;
}

} // namespace mpdx
