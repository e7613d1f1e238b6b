// Helper program of the process component's tests. It prints "argc=<n>" and "argv[i]=<text>"
// for every argument (argv[0] included) unless one of them is "quiet", then acts on the
// arguments it knows:
//   cwd          print "cwd=<current folder>"
//   env=<name>   print "<name>=<value>" or "<name> unset"
//   raw=<text>   write text with \b \t \r \n \0 \a \\ decoded, and no line feed of its own
// It exits with the value of HELPER_EXIT (0 when unset).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string decode(const char* s) {
  std::string out;
  for (; *s; ++s) {
    if (*s != '\\' || !s[1]) {
      out += *s;
      continue;
    }
    switch (*++s) {
      case 'b': out += '\b'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case '0': out += '\0'; break;
      case 'a': out += '\a'; break;
      default: out += *s; break;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bool quiet = false;
  for (int i = 1; i < argc; ++i) quiet = quiet || std::strcmp(argv[i], "quiet") == 0;
  if (!quiet) {
    std::printf("argc=%d\n", argc);
    for (int i = 0; i < argc; ++i) std::printf("argv[%d]=%s\n", i, argv[i]);
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "cwd") == 0) {
      char buf[4096];
      if (getcwd(buf, sizeof buf)) std::printf("cwd=%s\n", buf);
    } else if (std::strncmp(argv[i], "env=", 4) == 0) {
      const char* name = argv[i] + 4;
      const char* v = std::getenv(name);
      if (v)
        std::printf("%s=%s\n", name, v);
      else
        std::printf("%s unset\n", name);
    } else if (std::strncmp(argv[i], "raw=", 4) == 0) {
      std::string text = decode(argv[i] + 4);
      std::fwrite(text.data(), 1, text.size(), stdout);
    }
  }
  std::fflush(stdout);
  const char* code = std::getenv("HELPER_EXIT");
  return code ? std::atoi(code) : 0;
}
