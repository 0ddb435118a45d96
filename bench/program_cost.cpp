/*
 * Forks and executes one program, waits for its end without reaping it, reads its byte counts from
 * /proc while that entry still exists, then reaps it with wait4 for memory, processor time and
 * exit status.
 */
#include "bench/program_cost.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

RunCost run_child(const std::string& program, const std::string& cwd,
                  const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    // Precedes execv, so a relative program path resolves from cwd; _exit leaves stdio buffers
    // copied from the parent unflushed.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  RunCost cost;
  siginfo_t info{};
  waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);  // still readable
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  // Reads "key: value" pairs; if the file cannot be opened, both counts stay 0.
  for (std::string key; io >> key;) {
    long long value = 0;
    io >> value;
    if (key == "rchar:") cost.read_bytes = value;
    if (key == "wchar:") cost.written_bytes = value;
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  cost.peak_rss_kb = usage.ru_maxrss;
  cost.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  // Death by a signal gives -1; a failed chdir or execv shows as 127.
  cost.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return cost;
}
