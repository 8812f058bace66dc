// Ends a test program that has stopped making progress, naming what hung.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Ends the test program, naming the case, when a case runs far longer than any could: a read
// that waits for ever would otherwise stall the suite without saying where.
class HangGuard {
public:
    HangGuard(int seconds, std::string what)
        : thread_([this, seconds, what = std::move(what)] {
              std::unique_lock lock(mutex_);
              if (!ended_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
                  std::fprintf(stderr, "FAIL: case \"%s\" hangs: still running after %d s\n",
                               what.c_str(), seconds);
                  std::_Exit(3);
              }
          }) {}
    ~HangGuard() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        thread_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;  // last, so that it starts once the rest is made
};
