/*
 * Runs a program in a forked child with its output and errors joined in one pipe, while the parent
 * reads the pipe, watches a deadline and may send a signal once a given text has appeared often
 * enough. The child sets its limits between fork and exec, so the test process keeps its own. A
 * separate scoped class puts a file-size limit on the test process itself and restores the old one
 * on destruction.
 */
#include "tests/support/program_limits.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace skyweave::testing {

namespace {

[[noreturn]] void exec_limited(const std::string& path, const std::vector<std::string>& args,
                               const std::string& cwd, const ProgramLimits& limits, int write_fd) {
  int devnull = open("/dev/null", O_RDONLY);
  if (devnull >= 0) dup2(devnull, 0);
  dup2(write_fd, 1);
  dup2(write_fd, 2);
  // Status 127 stands for a failed chdir as well as a failed exec.
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
  if (limits.file_size >= 0) {
    // An ignored signal stays ignored across exec.
    signal(SIGXFSZ, limits.default_sigxfsz ? SIG_DFL : SIG_IGN);
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    // Only the soft limit is lowered; the hard limit stays as getrlimit gave it.
    r.rlim_cur = static_cast<rlim_t>(limits.file_size);
    if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(126);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
  _exit(127);
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

LimitedResult run_program_limited(const std::string& name, const std::vector<std::string>& args,
                                  const std::string& cwd, const ProgramLimits& limits) {
  const std::string path = name.find('/') == std::string::npos ? program_path(name) : name;
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(fds[0]);
    exec_limited(path, args, cwd, limits, fds[1]);
  }
  // The parent must drop its write end, or read would never report the end of output after the
  // child exits.
  close(fds[1]);
  LimitedResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
  char buf[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (limits.seconds > 0 && left.count() <= 0) {
      kill(pid, SIGKILL);
      result.timed_out = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    // A timeout or an interrupted poll goes back to the top, where the deadline is checked again.
    if (poll(&p, 1, limits.seconds > 0 ? static_cast<int>(left.count()) : -1) <= 0) continue;
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    result.output.append(buf, static_cast<std::size_t>(n));
    // Counting over the whole output so far also finds a text split between two reads; signal_sent
    // keeps the signal to one sending.
    if (!limits.signal_after.empty() && !result.signal_sent &&
        count_of(result.output, limits.signal_after) >= limits.signal_at_count) {
      kill(pid, limits.signal);
      result.signal_sent = true;
    }
  }
  close(fds[0]);
  int status = 0;
  // Reaps the child after a kill too, so a timed-out run normally also reports SIGKILL as its
  // term_signal.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
  return result;
}

ScopedFileSizeLimit::ScopedFileSizeLimit(long long bytes) {
  rlimit r{};
  getrlimit(RLIMIT_FSIZE, &r);
  old_limit_ = static_cast<long long>(r.rlim_cur);
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
  // process.
  old_handler_ = signal(SIGXFSZ, SIG_IGN);
  r.rlim_cur = static_cast<rlim_t>(bytes);
  if (setrlimit(RLIMIT_FSIZE, &r) != 0) throw std::runtime_error("setrlimit failed");
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  rlimit r{};
  getrlimit(RLIMIT_FSIZE, &r);
  // The limit is restored before the handler, so the signal is still ignored while the low limit
  // holds.
  r.rlim_cur = static_cast<rlim_t>(old_limit_);
  setrlimit(RLIMIT_FSIZE, &r);
  signal(SIGXFSZ, old_handler_);
}

}  // namespace skyweave::testing
