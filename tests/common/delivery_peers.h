#pragma once
// The delivery tests' real peers, each a process of its own on 127.0.0.1: the SMTP helper
// (tests/server/smtp_peer.py, aiosmtpd), an FTP server (pyftpdlib, plain as `python3 -m
// pyftpdlib` or with TLS through tests/server/ftp_peer.py) and the note-service stand-in. They
// run on Debian's python3 (/usr/bin/python3), where the packages scripts/setup installs live.
// Every wait is real time on the processes; nothing here pumps the test thread.
//
// Threads: the test thread. It never leaves a process running past its end.
#include <string>
#include <vector>

#include "common/build_folder.h"
#include "common/standin_process.h"

namespace hubtest {

inline constexpr const char* kSystemPython = "/usr/bin/python3";

// A self-signed certificate for 127.0.0.1 made by openssl in folder: cert.pem and key.pem.
// False when openssl failed.
bool makeTestCertificate(const std::string& folder, std::string& certFile, std::string& keyFile);

// One received message as Python's email package reads it (tests/server/mail_summary.py).
struct MailPart {
  std::string contentType, fileName, data;  // fileName "-" when the part has none
};
struct MailSummary {
  bool ok = false;  // the reader ran and printed the headers
  std::string contentType, from, to, subject;
  std::vector<MailPart> parts;  // the leaf parts in order, their content decoded
};
MailSummary readMail(const std::string& message, const std::string& workFolder);
// The file's bytes ("" when it cannot be read).
std::string fileBytes(const std::string& path);

class SmtpPeerProcess : public StandinProcess {
 public:
  // --listen 127.0.0.1:0 --maildir DIR --user --password [--require-auth LOGIN] [TLS].
  bool start(const std::string& maildir, const std::string& user, const std::string& password,
             bool requireAuth = true, const std::string& certFile = "",
             const std::string& keyFile = "");
  int port() const { return port_; }
  // Whether an output line starts with the prefix ("AUTH LOGIN ok", "STARTTLS"), waiting up to
  // ms for it: the helper's lines reach the test through a reader thread, after the replies the
  // client may already have acted on (what must not come is asked with a short wait). sawNow
  // looks at the lines read so far.
  bool saw(const std::string& prefix, int ms = 10000) { return waitForOutput(prefix, ms); }
  bool sawNow(const std::string& prefix) const;
  // The messages received, as they came (the maildir's n.eml in order).
  std::vector<std::string> messages() const;
  // Waits until n messages are in (real time; false after ms).
  bool waitForMessages(size_t n, int ms = 20000);

 private:
  std::string maildir_;
  int port_ = 0;
};

class FtpServerProcess : public StandinProcess {
 public:
  // The plain server exactly as `python3 -m pyftpdlib -i 127.0.0.1 -p 0 -w -d DIR -u U -P P`.
  bool startPlain(const std::string& dir, const std::string& user, const std::string& password);
  // pyftpdlib's TLS_FTPHandler (AUTH TLS required for the login and the data) with the
  // certificate, through tests/server/ftp_peer.py, which prints each command's name as it comes.
  bool startTls(const std::string& dir, const std::string& user, const std::string& password,
                const std::string& certFile, const std::string& keyFile);
  // ftp_peer.py without TLS, printing the commands too.
  bool startPlainLogged(const std::string& dir, const std::string& user,
                        const std::string& password);
  int port() const { return port_; }
  // Whether the server printed the command line "CMD <name>" (ftp_peer.py only), waiting up to
  // 10 s; sawCommandNow looks at the lines read so far.
  bool sawCommand(const std::string& name) { return waitForOutput("CMD " + name, 10000) && sawCommandNow(name); }
  bool sawCommandNow(const std::string& name) const;

 private:
  bool waitReady();
  int port_ = 0;
};

class NoteServiceProcess : public StandinProcess {
 public:
  // hub-noteservice-standin on 127.0.0.1 with chosen ports; guest "user:pass" for the forum.
  bool start(const std::string& logPath = "", const std::string& guest = "");
  int httpPort() const { return httpPort_; }
  // "http://127.0.0.1:<port>/"
  std::string address() const;

 private:
  int httpPort_ = 0;
};

}  // namespace hubtest
