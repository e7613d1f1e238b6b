// Helper program of the process tests. argv[1] names what to do:
//   args              print "argv[i]=<text>" for every argument, argv[0] included
//   exit <n>          exit with code n
//   print <line>...   print each line on standard output
//   stderr <line>     print the line on standard error
//   sleep <ms>        sleep, then exit 0
//   signal <n>        kill itself with signal n
//   cwd               print the current folder
//   env <name>...     print "<name>=<value>" or "<name> unset" for each name
//   nice              print the nice value
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  std::string cmd = argv[1];
  if (cmd == "args") {
    for (int i = 0; i < argc; ++i) std::printf("argv[%d]=%s\n", i, argv[i]);
    return 0;
  }
  if (cmd == "exit" && argc > 2) return std::atoi(argv[2]);
  if (cmd == "print") {
    for (int i = 2; i < argc; ++i) std::printf("%s\n", argv[i]);
    return 0;
  }
  if (cmd == "stderr" && argc > 2) {
    std::fprintf(stderr, "%s\n", argv[2]);
    return 0;
  }
  if (cmd == "sleep" && argc > 2) {
    usleep(useconds_t(std::atoi(argv[2])) * 1000);
    return 0;
  }
  if (cmd == "signal" && argc > 2) {
    int sig = std::atoi(argv[2]);
    std::fflush(stdout);
    std::signal(sig, SIG_DFL);  // a sanitizer's own handler would turn it into an exit
    std::raise(sig);
    return 101;
  }
  if (cmd == "cwd") {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return 102;
    std::printf("%s\n", buf);
    return 0;
  }
  if (cmd == "env") {
    for (int i = 2; i < argc; ++i) {
      const char* v = std::getenv(argv[i]);
      if (v)
        std::printf("%s=%s\n", argv[i], v);
      else
        std::printf("%s unset\n", argv[i]);
    }
    return 0;
  }
  if (cmd == "nice") {
    std::printf("%d\n", getpriority(PRIO_PROCESS, 0));
    return 0;
  }
  return 100;
}
