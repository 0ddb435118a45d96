/* A library preloaded into a program under test (LD_PRELOAD) that records
 * what the tests of the output rule look at, as lines appended to the file
 * named by $SKYWEAVE_SYNC_TRACE, then makes the call it stands in for:
 *   "fdatasync <path>", "fsync <path>"   a flush, by the file's name
 *   "rename <from> <to>"                  a rename (or exchange of two
 *                                         names) that succeeded
 *   "thread"                              a thread started, or more than
 *                                         one found in /proc/self/task
 * With $SKYWEAVE_KILL_AFTER_RENAMES = N the process ends itself by SIGKILL
 * right after its Nth rename, a crash between two outputs. Built only for
 * the tests; plain C without the sanitizers, so it loads into any build. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static long g_renames;

/* One line, written whole with a single append so lines of one run never
 * interleave and a killed run keeps every line it wrote. */
static void trace(const char* what, const char* a, const char* b) {
  const char* path = getenv("SKYWEAVE_SYNC_TRACE");
  if (path == NULL || *path == '\0') return;
  char line[8192];
  int n = snprintf(line, sizeof line, "%s%s%s%s%s\n", what, a ? " " : "", a ? a : "", b ? " " : "",
                   b ? b : "");
  if (n <= 0 || (size_t)n >= sizeof line) return;
  int saved = errno;
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ssize_t written = write(fd, line, (size_t)n);
    (void)written;
    close(fd);
  }
  errno = saved;
}

static void trace_fd(const char* what, int fd) {
  char link[64], name[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, name, sizeof name - 1);
  name[n > 0 ? n : 0] = '\0';
  trace(what, name, NULL);
}

static void check_tasks(void) {
  int saved = errno;
  DIR* d = opendir("/proc/self/task");
  int tasks = 0;
  if (d != NULL) {
    for (struct dirent* e = readdir(d); e != NULL; e = readdir(d)) tasks += e->d_name[0] != '.';
    closedir(d);
  }
  errno = saved;
  if (tasks > 1) trace("thread", NULL, NULL);
}

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

int fsync(int fd) {
  check_tasks();
  trace_fd("fsync", fd);
  return ((int (*)(int))next("fsync"))(fd);
}

int fdatasync(int fd) {
  check_tasks();
  trace_fd("fdatasync", fd);
  return ((int (*)(int))next("fdatasync"))(fd);
}

static int renamed(int result, const char* from, const char* to) {
  if (result != 0) return result;
  trace("rename", from, to);
  const char* limit = getenv("SKYWEAVE_KILL_AFTER_RENAMES");
  if (limit != NULL && ++g_renames == atol(limit)) kill(getpid(), SIGKILL);
  return result;
}

int rename(const char* from, const char* to) {
  check_tasks();
  return renamed(((int (*)(const char*, const char*))next("rename"))(from, to), from, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  check_tasks();
  typedef int (*renameat2_fn)(int, const char*, int, const char*, unsigned);
  return renamed(((renameat2_fn)next("renameat2"))(from_dir, from, to_dir, to, flags), from, to);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                   void* arg) {
  trace("thread", NULL, NULL);
  typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  return ((create_fn)next("pthread_create"))(thread, attr, start, arg);
}

__attribute__((destructor)) static void at_end(void) { check_tasks(); }
