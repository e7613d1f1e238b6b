#pragma once
// A Skype datagram parsed: the class name of a simple-result record, the request ID of the step
// it answers and the record's values as "name=value,..." text. A datagram is that text
// "selfClassName(requestStepID):name=value,..." enciphered with the pipe cipher.
//
// Any thread; the expression object is used by one thread at a time. Nothing here trusts the
// datagram: every refusal is an exception with the designed text.
#include <string>

#include "foundation/text/regexpr_holder.h"
#include "foundation/text/vigenere_cipher.h"
#include "rtl/interfaces.h"
#include "transport/skype_interfaces.h"

inline constexpr const char* DATAGRAM_EXPRESSION = "(.*?)\\((.*?)\\):(.*?)$";

struct TDatagramSummary {
  std::string selfClassName;
  std::string requestStepID;
  std::string nameValuePairContents;
};

// Empties the summary, deciphers the text and fills the three fields, each trimmed, from the
// expression's three sub-expressions. `expression` holds DATAGRAM_EXPRESSION.
void parseDatagramToSummary(TJvVigenereCipher* cipher, IRegExpr& expression,
                            const std::string& datagramText, TDatagramSummary& summary);
// The same for a datagram notification; none raises.
void parseDatagramToSummary(TJvVigenereCipher* cipher, IRegExpr& expression,
                            const IPtr<ISKD_NewDatagramReceived>& datagram,
                            TDatagramSummary& summary);
