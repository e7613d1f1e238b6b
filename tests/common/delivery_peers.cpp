/*
 * Starts the mail, FTP and note service peers as child processes and reads back what they
 * received. Each start method spawns its program, waits for a ready line in the output and takes
 * from it the port the system chose. The mail peer's messages are read from numbered files in its
 * folder, and readMail has a Python script break one message into headers and parts.
 */
#include "common/delivery_peers.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/real_time.h"

namespace hubtest {

namespace {

namespace fs = std::filesystem;

// Gives 0 when the key is missing or no digits follow, which callers treat as a failed start. From
// "ready port=2525" the key "port=" gives 2525.
int numberAfter(const std::string& line, const std::string& key) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return 0;
  return std::atoi(line.c_str() + at + key.size());
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string fileBytes(const std::string& path) { return readFile(path); }

MailSummary readMail(const std::string& message, const std::string& workFolder) {
  MailSummary summary;
  fs::create_directories(workFolder);
  const std::string eml = workFolder + "/message.eml";
  {
    // The inner scope closes the stream, so the whole message is on disk before the script opens
    // it.
    std::ofstream out(eml, std::ios::binary);
    out << message;
  }
  const std::string partsFolder = workFolder + "/parts";
  // Clears parts left by an earlier message in the same work folder, which could otherwise be read
  // as this one's.
  fs::remove_all(partsFolder);
  const std::string command = std::string(kSystemPython) + " '" +
                              sourceFile("tests/server/mail_summary.py") + "' '" + eml + "' '" +
                              partsFolder + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return summary;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  const int status = ::pclose(pipe);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The key ends at the first blank and the rest is kept whole, so a subject keeps its own
    // blanks. A line without a blank is all key.
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "content-type") summary.contentType = rest;
    if (key == "from") summary.from = rest;
    if (key == "to") summary.to = rest;
    if (key == "subject") summary.subject = rest;
    if (key == "part") {
      std::istringstream p(rest);
      int n = 0;
      MailPart part;
      // For "part 2 text/plain a.txt" the number is 2, so the data comes from the file part-2. A
      // missing name leaves fileName empty.
      p >> n >> part.contentType >> part.fileName;
      part.data = readFile(partsFolder + "/part-" + std::to_string(n));
      summary.parts.push_back(part);
    }
  }
  // Needs both a clean exit of the script and a content type, so empty output does not pass as a
  // mail.
  summary.ok = status == 0 && !summary.contentType.empty();
  return summary;
}

bool makeTestCertificate(const std::string& folder, std::string& certFile, std::string& keyFile) {
  fs::create_directories(folder);
  certFile = folder + "/cert.pem";
  keyFile = folder + "/key.pem";
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 "
                              "-addext subjectAltName=IP:127.0.0.1 -days 1 -keyout '" +
                              keyFile + "' -out '" + certFile + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 && fs::exists(certFile);
}

// Port 0 lets the system pick a free port, so parallel tests do not collide. An empty certFile
// starts the peer without TLS, and keyFile is then ignored.
bool SmtpPeerProcess::start(const std::string& maildir, const std::string& user,
                            const std::string& password, bool requireAuth,
                            const std::string& certFile, const std::string& keyFile) {
  maildir_ = maildir;
  std::vector<std::string> argv{kSystemPython, "-u", sourceFile("tests/server/smtp_peer.py"),
                                "--listen", "127.0.0.1:0", "--maildir", maildir,
                                "--user", user, "--password", password};
  if (requireAuth) argv.insert(argv.end(), {"--require-auth", "LOGIN"});
  if (!certFile.empty()) argv.insert(argv.end(), {"--tls-cert", certFile, "--tls-key", keyFile});
  if (!spawn(kSystemPython, argv)) return false;
  if (!waitForOutput("ready port=", 20000)) return false;
  port_ = numberAfter(lastOutput("ready port="), "port=");
  return port_ > 0;
}

// Checks the output so far without waiting.
bool SmtpPeerProcess::sawNow(const std::string& prefix) const {
  for (const std::string& line : output())
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

// Counts up from 1.eml and stops at the first number missing: with 1, 2 and 4 present it returns
// two messages.
std::vector<std::string> SmtpPeerProcess::messages() const {
  std::vector<std::string> out;
  for (int n = 1;; ++n) {
    const std::string path = maildir_ + "/" + std::to_string(n) + ".eml";
    if (!fs::exists(path)) break;
    out.push_back(readFile(path));
  }
  return out;
}

// Reads the folder again on each try, until at least n messages are there or the time runs out.
bool SmtpPeerProcess::waitForMessages(size_t n, int ms) {
  return eventually([&] { return messages().size() >= n; }, ms);
}

bool FtpServerProcess::startPlain(const std::string& dir, const std::string& user,
                                  const std::string& password) {
  fs::create_directories(dir);
  // The shell takes the Python path as $0 and the rest as "$@", so no argument needs quoting. It
  // joins stderr to stdout, and exec puts the server in the shell's own process, so stopping the
  // child stops the server.
  std::vector<std::string> argv{"sh", "-c", "exec \"$0\" \"$@\" 2>&1", kSystemPython, "-u", "-m",
                                "pyftpdlib", "-i", "127.0.0.1", "-p", "0", "-w", "-d", dir,
                                "-u", user, "-P", password};
  return spawn("/bin/sh", argv) && waitReady();
}

bool FtpServerProcess::startTls(const std::string& dir, const std::string& user,
                                const std::string& password, const std::string& certFile,
                                const std::string& keyFile) {
  fs::create_directories(dir);
  std::vector<std::string> argv{kSystemPython, "-u", sourceFile("tests/server/ftp_peer.py"),
                                "--dir", dir, "--user", user, "--password", password,
                                "--tls-cert", certFile, "--tls-key", keyFile};
  return spawn(kSystemPython, argv) && waitReady();
}

// Runs the same script as startTls but without certificate arguments.
bool FtpServerProcess::startPlainLogged(const std::string& dir, const std::string& user,
                                        const std::string& password) {
  fs::create_directories(dir);
  std::vector<std::string> argv{kSystemPython, "-u", sourceFile("tests/server/ftp_peer.py"),
                                "--dir", dir, "--user", user, "--password", password};
  return spawn(kSystemPython, argv) && waitReady();
}

bool FtpServerProcess::waitReady() {
  // pyftpdlib: ">>> starting FTP server on 127.0.0.1:PORT, pid=N <<<"; ftp_peer.py the same.
  const bool ready = eventually([&] {
    for (const std::string& line : output())
      if (line.find("starting FTP") != std::string::npos) return true;
    // A server that has exited also ends the wait, so a failed start does not use up the full 20
    // seconds.
    return !running();
  }, 20000);
  if (!ready) return false;
  for (const std::string& line : output())
    if (line.find("starting FTP") != std::string::npos) port_ = numberAfter(line, "127.0.0.1:");
  return port_ > 0;
}

// The whole line must match, so a command logged with anything after its name is not found.
bool FtpServerProcess::sawCommandNow(const std::string& name) const {
  for (const std::string& line : output())
    if (line == "CMD " + name) return true;
  return false;
}

// Empty logPath or guest leaves that setting out. Success needs a nonzero HTTP port and a control
// connection, both ports being read from the same ready line.
bool NoteServiceProcess::start(const std::string& logPath, const std::string& guest) {
  std::vector<std::string> argv{standinProgram("hub-noteservice-standin", "HUB_NOTESERVICE_STANDIN"),
                                "--http-port=0", "--control-port=0"};
  if (!logPath.empty()) argv.push_back("--log=" + logPath);
  std::vector<std::string> env;
  if (!guest.empty()) env.push_back("NOTESERVICE_STANDIN_GUEST=" + guest);
  if (!spawn(argv[0], argv, env)) return false;
  if (!waitForOutput("ready ", 10000)) return false;
  const std::string ready = lastOutput("ready ");
  httpPort_ = numberAfter(ready, "http=");
  return httpPort_ > 0 && connectControl(numberAfter(ready, "control="));
}

// Holds a usable port only after start has succeeded.
std::string NoteServiceProcess::address() const {
  return "http://127.0.0.1:" + std::to_string(httpPort_) + "/";
}

}  // namespace hubtest
