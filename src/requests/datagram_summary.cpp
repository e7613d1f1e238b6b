/*
 * Turns an enciphered datagram into a checked summary. The text is deciphered, matched and split
 * into three parts, and the parts are tested only after all of them are stored. The overload for
 * notifications checks the object and passes its text on to the same parser.
 */
#include "requests/datagram_summary.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "transport/pipes.h"

void parseDatagramToSummary(TJvVigenereCipher* cipher, IRegExpr& expression,
                            const std::string& datagramText, TDatagramSummary& summary) {
  // Cleared first, so values of an earlier datagram do not survive a failure.
  summary = TDatagramSummary{};
  const std::string text = decipherPipeText(cipher, datagramText);
  if (!expression.exec(text))
    throw Exception("(parseDatagramToSummary) Unable to parse incoming data gram from Skype.");
  if (expression.getSubExprCount() != 3)
    throw Exception("(parseDatagramToSummary) Invalid capture group count in datagram message.");
  std::string part;
  // "TResult(42): a=1,b=2" gives "TResult", "42" and "a=1,b=2".
  expression.getMatch(1, part);
  summary.selfClassName = Trim(part);
  expression.getMatch(2, part);
  summary.requestStepID = Trim(part);
  expression.getMatch(3, part);
  summary.nameValuePairContents = Trim(part);
  // Tested after trimming, so a part made of blanks is refused too. The summary is already filled
  // when these raise, so callers must not use it after an exception.
  if (summary.selfClassName.empty())
    throw Exception("(parseDatagramToSummary) The self class name capture group is empty.");
  if (summary.requestStepID.empty())
    throw Exception("(parseDatagramToSummary) The request step ID capture group is empty.");
  if (summary.nameValuePairContents.empty())
    throw Exception(
        "(parseDatagramToSummary) The name value pair contents list capture group is empty.");
}

void parseDatagramToSummary(TJvVigenereCipher* cipher, IRegExpr& expression,
                            const IPtr<ISKD_NewDatagramReceived>& datagram,
                            TDatagramSummary& summary) {
  if (!datagram)
    throw Exception("(parseDatagramToSummary) The datagram interface object is unassigned.");
  parseDatagramToSummary(cipher, expression, datagram->getDatagramText(), summary);
}
