#pragma once
// E-mail sending: TEasySmtp, the SMTP client a form places (its TLS use, the authority it trusts
// and its progress event), and easySendEmail_attachplain, the one operation that sends a message
// of the system: EHLO, AUTH LOGIN with the settings record's user name and password, the record's
// user name as the sender's address under the display name "ReelwrightMaker", one recipient; an
// HTML body alone as a text/html message, or with attachments a multipart/mixed message of the
// plain-text notice, the HTML body and one part per file in the order given.
//
// Threads: GUI thread only. The exchange runs on a worker thread while the GUI thread's loop goes
// on (shellkit/curl_transfer.h); OnWork runs on the GUI thread between messages. Never: the
// password is never logged nor put into a message; nothing is sent when a check fails.
#include <string>
#include <vector>

#include "foundation/csv/shared_records.h"
#include "shellkit/curl_transfer.h"
#include "vcl/component.h"

inline constexpr const char* EMAIL_SENDER_DISPLAY_NAME = "ReelwrightMaker";
inline constexpr const char* EMAIL_PLAIN_TEXT_NOTICE = "An HTML viewer is required to see this message";
inline constexpr int EMAIL_CONNECT_TIME_OUT_MS = 15000;

class TEasySmtp : public TComponent {
 public:
  RTL_CLASS_NAME(TEasySmtp, TComponent)
  explicit TEasySmtp(TComponent* AOwner) : TComponent(AOwner) {}

  // STARTTLS: off, when offered (the default) or required.
  TTransferTlsMode TlsMode = ttmWhenOffered;
  // The authority trusted for the server's certificate; empty: the system's.
  std::string CaCertificateFile;
  // The bytes of the message sent so far (GUI thread).
  TCurlWorkEvent OnWork;
};

// Sends one message; returns true when it was sent and raises otherwise: the designed checks
// ("(TframeEmailServerSettings.easySendEmail_attachplain) The destination E-mail address is
// empty." and the subject's and body's), then ETransferError naming the server and the step.
bool easySendEmail_attachplain(TEasySmtp* client, const std::string& destination,
                               const std::string& subject, const std::string& body,
                               const TEmailServerSettingsRecord& settings,
                               const std::vector<std::string>& attachments, int connectTimeOutMs);
