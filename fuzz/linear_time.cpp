/*
 * Forks a child that runs the work on two enlarged texts made from the input, timing each run
 * against a budget. The child's only answer is its exit status, which the parent waits for and
 * turns into a plain return or an abort.
 */
#include "linear_time.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace lineartime {
namespace {

constexpr std::size_t kLargeText = 512 * 1024;
constexpr double kBudgetSecondsPerMiB = 4.0;
constexpr double kBudgetSecondsFixed = 0.5;
constexpr unsigned kChildLifeSeconds = 120;  // Ends a child whose parent libFuzzer timed out.

// Never ends on an empty input, which Check turns away first. The last copy may overshoot the
// target by less than one input, hence the reserve.
std::string Repeated(std::string_view input) {
    std::string text;
    text.reserve(kLargeText + input.size());
    while (text.size() < kLargeText) text += input;
    return text;
}

std::string Numbered(std::string_view input) {
    std::string text;
    // The leading CR LF ends an input's unfinished last line, so that the next header starts a
    // line of its own.
    for (std::size_t copy = 0; text.size() < kLargeText; ++copy)
        text.append("\r\n[").append(std::to_string(copy)).append("]\r\n").append(input);
    return text;
}

// In the child: true when the work stayed within its budget.
bool WithinBudget(const std::string& text,
                  const std::function<std::size_t(const std::string&)>& work) {
    const auto start = std::chrono::steady_clock::now();
    const std::size_t written = work(text);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double mebibytes = static_cast<double>(text.size() + written) / (1 << 20);
    // Half a MiB read and half a MiB written allow 0.5 + 4.0 * 1 = 4.5 seconds.
    const double budget = kBudgetSecondsFixed + kBudgetSecondsPerMiB * mebibytes;
    if (spent.count() <= budget) return true;
    std::fprintf(stderr, "linear time: a text of %zu bytes took %.3f s, more than %.3f s\n",
                 text.size(), spent.count(), budget);
    return false;
}

}  // namespace

void Check(std::string_view input, const std::function<std::size_t(const std::string&)>& work) {
    if (input.empty()) return;
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("linear time: fork");
        std::abort();
    }
    if (child == 0) {
        // A handler inherited through fork would otherwise catch the alarm instead of letting it
        // end the child.
        std::signal(SIGALRM, SIG_DFL);
        alarm(kChildLifeSeconds);
        const bool ok = WithinBudget(Repeated(input), work) && WithinBudget(Numbered(input), work);
        _exit(ok ? 0 : 1);  // No exit handlers: the leak check and libFuzzer belong to the parent.
    }
    int status = 0;
    // A handled signal can interrupt the wait, so it is repeated.
    while (waitpid(child, &status, 0) < 0) {
    }
    // A child killed by a signal, the alarm included, has not exited normally and counts as
    // failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    std::fprintf(stderr, "linear time: the blown-up text of this input failed (see above)\n");
    std::abort();
}

}  // namespace lineartime
