// Runs the running test program again as the user "nobody", for cases about file rights that
// root would not notice. Standard library and POSIX only, so that the core's GoogleTest programs
// and the QtTest window tests share it.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Root reads and writes whatever the modes say, so a case about refused rights runs again, as
// the user "nobody", in a copy of this program placed where every user may go (the build
// directory may lie where nobody may not). Files the sanitizers' options name are copied too.
struct Rerun {
    bool passed = false;
    std::string skipReason;  // Why the case could not run as nobody here.
    std::string output;
};

class NobodyRunner {
public:
    static NobodyRunner& instance() {
        static NobodyRunner runner;
        return runner;
    }

    // Runs the copy with the arguments; it passed when it ended with status 0 and its output
    // (standard output and error together) holds passMark.
    Rerun run(const std::vector<std::string>& arguments, const std::string& passMark) {
        if (!problem_.empty()) return {false, problem_, {}};
        Rerun result;
        const int status = runCopy(arguments, result.output);
        result.passed = status == 0 && result.output.find(passMark) != std::string::npos;
        return result;
    }

    ~NobodyRunner() {
        std::error_code ignored;
        if (!sandbox_.empty()) std::filesystem::remove_all(sandbox_, ignored);
    }
    NobodyRunner(const NobodyRunner&) = delete;
    NobodyRunner& operator=(const NobodyRunner&) = delete;

private:
    NobodyRunner() {
        namespace fs = std::filesystem;
        setpriv_ = findSetpriv();
        const passwd* nobody = ::getpwnam("nobody");
        if (setpriv_.empty() || nobody == nullptr) {
            problem_ = "without setpriv (util-linux) and a user \"nobody\" the case cannot run "
                       "as an ordinary user";
            return;
        }
        user_ = {"--reuid=" + std::to_string(nobody->pw_uid),
                 "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"};
        std::string pattern = (fs::temp_directory_path() / "nobody-rerun-XXXXXX").string();
        std::error_code failed;
        if (::mkdtemp(pattern.data()) != nullptr) {
            sandbox_ = pattern;
            work_ = sandbox_ / "work";
            copy_ = sandbox_ / "copy-of-test";
            fs::create_directory(work_, failed);
            if (!failed) fs::copy_file("/proc/self/exe", copy_, failed);
        }
        if (sandbox_.empty() || failed) {
            problem_ = "no place for a copy of the test that nobody may run";
            return;
        }
        ::chmod(sandbox_.c_str(), 0755);
        ::chmod(copy_.c_str(), 0755);
        ::chmod(work_.c_str(), 0777);
        environment_ = childEnvironment();
        std::string said;
        if (runCopy({"--help"}, said) != 0)
            problem_ = "cannot run a program as user nobody here: " + said;
    }

    static std::string findSetpriv() {
        for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
            const std::string path = std::string(dir) + "/setpriv";
            if (::access(path.c_str(), X_OK) == 0) return path;
        }
        return {};
    }

    std::vector<std::string> childEnvironment() {
        std::vector<std::string> env;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string variable = *entry;
            const std::string name = variable.substr(0, variable.find('='));
            // TMPDIR and HOME are nobody's own, and so is the display: XDG_RUNTIME_DIR is
            // root's, which nobody may not use.
            if (name == "TMPDIR" || name == "HOME" || name == "QT_QPA_PLATFORM" ||
                name == "XDG_RUNTIME_DIR")
                continue;
            if (name == "ASAN_OPTIONS" || name == "LSAN_OPTIONS" || name == "UBSAN_OPTIONS")
                env.push_back(name + "=" + withCopiedFiles(variable.substr(name.size() + 1)));
            else
                env.push_back(variable);
        }
        env.push_back("TMPDIR=" + work_.string());
        env.push_back("HOME=" + work_.string());
        env.push_back("QT_QPA_PLATFORM=offscreen");
        return env;
    }

    std::string withCopiedFiles(const std::string& options) {
        static const std::string kKey = "suppressions=";
        std::string result;
        std::size_t begin = 0;
        while (begin <= options.size()) {
            const std::size_t end = std::min(options.find(':', begin), options.size());
            std::string part = options.substr(begin, end - begin);
            if (part.rfind(kKey, 0) == 0) {
                const auto copy = sandbox_ / ("suppressions-" + std::to_string(++copies_));
                std::error_code failed;
                std::filesystem::copy_file(part.substr(kKey.size()), copy, failed);
                if (!failed) {
                    ::chmod(copy.c_str(), 0644);
                    part = kKey + copy.string();
                }
            }
            result += (begin > 0 ? ":" : "") + part;
            begin = end + 1;
        }
        return result;
    }

    // The copy's exit status (-1 if it did not end normally), its output in said.
    int runCopy(const std::vector<std::string>& arguments, std::string& said) {
        std::vector<std::string> words = {setpriv_};
        words.insert(words.end(), user_.begin(), user_.end());
        words.push_back(copy_.string());
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv, envp;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        for (std::string& variable : environment_) envp.push_back(variable.data());
        envp.push_back(nullptr);

        int output[2];
        if (::pipe(output) != 0) return -1;
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(output[1], STDOUT_FILENO);
            ::dup2(output[1], STDERR_FILENO);
            ::close(output[0]);
            ::close(output[1]);
            if (::chdir(work_.c_str()) == 0) ::execve(argv[0], argv.data(), envp.data());
            std::_Exit(127);
        }
        ::close(output[1]);
        char buffer[4096];
        for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) != 0;) {
            if (n > 0) said.append(buffer, static_cast<std::size_t>(n));
            else if (errno != EINTR) break;
        }
        ::close(output[0]);
        int status = 0;
        if (child < 0) return -1;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path sandbox_, work_, copy_;
    std::string setpriv_;
    std::vector<std::string> user_;  // the options of setpriv that make the program run as nobody
    std::string problem_;
    std::vector<std::string> environment_;
    int copies_ = 0;
};
