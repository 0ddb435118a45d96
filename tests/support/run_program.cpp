#include "tests/support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace skyweave::testing {

namespace {

// The environment wins (CTest sets it); a test binary started by hand falls
// back on the folders of the build it belongs to.
std::string env_or_default(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  if (v != nullptr && *v != '\0') return v;
  return fallback;
}

// Child side: wire stdin to /dev/null and stdout/stderr to the pipe, then exec.
[[noreturn]] void exec_child(const std::string& path, const std::vector<std::string>& args,
                             const std::string& cwd, int write_fd, unsigned time_limit_s) {
  int devnull = open("/dev/null", O_RDONLY);
  if (devnull >= 0) dup2(devnull, 0);
  dup2(write_fd, 1);
  dup2(write_fd, 2);
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (time_limit_s > 0) alarm(time_limit_s);  // pending alarms survive execv
  execv(path.c_str(), argv.data());
  _exit(127);
}

}  // namespace

std::string program_path(const std::string& name) {
  return env_or_default("SKYWEAVE_BIN_DIR", SKYWEAVE_DEFAULT_BIN_DIR) + "/" + name;
}

std::string source_dir() { return env_or_default("SKYWEAVE_SOURCE_DIR", SKYWEAVE_DEFAULT_SOURCE_DIR); }

ProgramResult run_program(const std::string& name, const std::vector<std::string>& args,
                          const std::string& cwd, unsigned time_limit_s) {
  const std::string path = name.find('/') == std::string::npos ? program_path(name) : name;
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(fds[0]);
    exec_child(path, args, cwd, fds[1], time_limit_s);
  }
  close(fds[1]);
  ProgramResult result;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
  return result;
}

}  // namespace skyweave::testing
