/*
 * Turns the text of a Rovio reply into a record of typed fields and translates the codes found in
 * it. parseReply drops the HTTP headers, takes the first line as one field and cuts the rest at
 * "|"; parseField checks each name against the field table, converts the value and stores it. A
 * report can also be copied from another associative array of the same class. The field tests then
 * read single integers from a report by index, and the conversions at the end turn codes into
 * texts or picture sizes.
 */
#include "transport/rovio_records.h"

#include <algorithm>

#include "foundation/text/text_filters.h"
#include "rtl/sysutils.h"

namespace {

constexpr const char* kReportClassName = "TRovioReport";
constexpr const char* kCreatePrefix = "(TRovioReport.Create) ";

// The cast matters where char is signed: without it, bytes from 128 up would be negative and be
// trimmed as control characters.
bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The result is a view into the caller's text, so it is valid only as long as that text.
std::string_view trimView(std::string_view s) {
  while (!s.empty() && isBlankOrControl(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlankOrControl(s.back())) s.remove_suffix(1);
  return s;
}

// Drops trailing characters that are neither ASCII letters, digits, '+' nor '-' ("75%" -> "75").
std::string_view stripTrailingPunctuation(std::string_view s) {
  while (!s.empty()) {
    const char c = s.back();
    if (isAsciiLetterOrDigit(c) || c == '+' || c == '-') break;
    s.remove_suffix(1);
  }
  return s;
}

// Digits with an optional leading sign; a sign alone is not a number.
bool isSignedDigits(std::string_view s) {
  if (!isIntegerString(s)) return false;
  return s.size() > 1 || (s[0] != '+' && s[0] != '-');
}

Variant fieldValueFromText(std::string_view value) {
  // The order of the tests chooses the type: "75" is stored as an integer before the float and
  // boolean tests see it. Digits that StrToInt refuses raise, and are not tried as a float.
  if (isSignedDigits(value)) return Variant(StrToInt(value));
  if (isNumericString(value)) return Variant(StrToFloat(value));
  if (isBooleanString(value)) return Variant(stringToBoolean(value));
  return Variant(value);
}

// Lists the bytes as decimal numbers, so that characters that don't print show up in an error
// message: "A" followed by a tab gives "65,9". Four characters are reserved for each byte, three
// digits and a comma.
std::string byteValuesText(std::string_view value) {
  std::string out;
  out.reserve(value.size() * 4);
  for (size_t i = 0; i < value.size(); ++i) {
    if (i > 0) out += ',';
    out += IntToStr(static_cast<unsigned char>(value[i]));
  }
  return out;
}

// Lets the constructor that takes pairs go through copyFrom, so that its input meets the same
// class check as a record.
IPtr<IAssociativeArray> wrapPairs(TDynamicNameVariantPairArray pairs) {
  return IPtr<IAssociativeArray>(new TAssociativeArray(std::move(pairs)));
}

int32_t highestTableIndex(const TDynamicIntegerStringPairArray& table) {
  // Needs a table with at least one entry, since front() of an empty one is undefined.
  int32_t highest = table.front().number;
  for (const auto& e : table) highest = std::max(highest, e.number);
  return highest;
}

}  // namespace

const TDynamicIntegerStringPairArray& rovioReportFieldTable() {
  // Built on first use and kept for the rest of the program, so the reference returned stays
  // valid. The number of each entry is its position in ROVIO_REPORT_FIELD_NAMES, so reordering the
  // names changes the indexes.
  static const TDynamicIntegerStringPairArray table = [] {
    TDynamicIntegerStringPairArray t;
    t.reserve(ROVIO_REPORT_FIELD_NAMES.size());
    for (size_t i = 0; i < ROVIO_REPORT_FIELD_NAMES.size(); ++i)
      t.push_back({int32_t(i), std::string(ROVIO_REPORT_FIELD_NAMES[i])});
    return t;
  }();
  return table;
}

// The comparison is exact, including case, and -1 means that the name is not a report field.
int32_t rovioReportFieldIndex(std::string_view name) {
  for (size_t i = 0; i < ROVIO_REPORT_FIELD_NAMES.size(); ++i)
    if (ROVIO_REPORT_FIELD_NAMES[i] == name) return int32_t(i);
  return -1;
}

// ---------------- TRovioResponse ----------------

TRovioResponse::TRovioResponse(const TDynamicIntegerStringPairArray& propertyNames,
                               int32_t highestIndex)
    : TRovioResponse("TRovioResponse", propertyNames, highestIndex) {}

TRovioResponse::TRovioResponse(std::string_view selfClassName,
                               const TDynamicIntegerStringPairArray& propertyNames,
                               int32_t highestIndex)
    : TAAWithIndexedProperties(selfClassName, propertyNames) {
  // The base has refused an empty table.
  const int32_t highest = highestTableIndex(propertyNames);
  // Catches a field table and an index constant that have drifted apart: a table numbered 0 to 4
  // is accepted only with a highestIndex of 4.
  if (highest != highestIndex)
    throw Exception("(TRovioResponse.Create) The highest index given(" + IntToStr(highestIndex) +
                    ") does not match the highest index of the field table(" + IntToStr(highest) +
                    ").");
}

// ---------------- TRovioReport ----------------

TRovioReport::TRovioReport(std::string_view replyText)
    : TRovioResponse(kReportClassName, rovioReportFieldTable(), ROVIO_REPORT_FIELD_COUNT - 1) {
  parseReply(replyText);
}

TRovioReport::TRovioReport(const IPtr<IAssociativeArray>& source)
    : TRovioResponse(kReportClassName, rovioReportFieldTable(), ROVIO_REPORT_FIELD_COUNT - 1) {
  copyFrom(source);
}

TRovioReport::TRovioReport(TDynamicNameVariantPairArray pairs)
    : TRovioReport(wrapPairs(std::move(pairs))) {}

// Cuts the document into fields. For "a=1\nb=2||c=3", with all three names known, it stores a from
// the first line, then b, skips the empty piece and stores c.
void TRovioReport::parseReply(std::string_view replyText) {
  // HTTP headers end at the first empty line. It is looked for before the end is trimmed, so
  // that headers followed by an empty body count as an empty document.
  std::string_view doc = replyText;
  while (!doc.empty() && isBlankOrControl(doc.front())) doc.remove_prefix(1);
  const size_t headerEnd = doc.find("\r\n\r\n");
  // The 4 skips the blank line itself. Text without one is taken as a document without headers.
  if (headerEnd != std::string_view::npos) doc = doc.substr(headerEnd + 4);
  doc = trimView(doc);
  if (doc.empty())
    throw Exception(std::string(kCreatePrefix) + "The HTTP reply document from Rovio is empty.");
  // The trimmed document is kept before any field is parsed; copyFrom does not fill it.
  replyDocument_.assign(doc);

  const size_t lineFeed = doc.find('\n');
  if (lineFeed == std::string_view::npos)
    throw Exception(std::string(kCreatePrefix) + "The initial LF delimiter is missing.");

  // The command line is one field; the rest is fields cut at "|". The first unknown name
  // ends the parse.
  bool parsing = parseField(trimView(doc.substr(0, lineFeed)));
  bool anyPiece = false;
  const std::string_view rest = doc.substr(lineFeed + 1);
  size_t start = 0;
  for (;;) {
    const size_t bar = rest.find('|', start);
    const std::string_view piece = trimView(
        rest.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (!piece.empty()) {
      // Set before the piece is parsed, so a piece with an unknown name still counts and the error
      // below is raised only when there was nothing but blanks and bars.
      anyPiece = true;
      if (!parsing || !parseField(piece)) break;
    }
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (!anyPiece)
    throw Exception(std::string(kCreatePrefix) +
                    "The HTTP reply document contained no fields beyond the Cmd field.");
}

bool TRovioReport::parseField(std::string_view piece) {
  // Only the first "=" divides, so "a=b=c" has the value "b=c". A piece without "=" is all name,
  // with an empty value.
  const size_t eq = piece.find('=');
  std::string_view name = piece.substr(0, eq);
  std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
  name = stripTrailingPunctuation(trimView(name));
  value = stripTrailingPunctuation(trimView(value));
  // Tested before the value is converted, so a bad value behind an unknown name ends the parse
  // without raising.
  if (rovioReportFieldIndex(name) < 0) return false;

  Variant stored;
  try {
    stored = fieldValueFromText(value);
  } catch (EConvertError& e) {
    e.Message += " <-> Field name: " + std::string(name) + ", Field value: " + std::string(value) +
                 " <-> ASCII values of each character: " + byteValuesText(value);
    // Rethrows the same object, so callers still get an EConvertError, now with the field's name
    // and value in its message.
    throw;
  }
  doSetVariable(name, stored);
  return true;
}

void TRovioReport::copyFrom(const IPtr<IAssociativeArray>& source) {
  if (!source)
    throw Exception(std::string(kCreatePrefix) + "The input associative array is unassigned.");
  std::string theirs;
  // A source without a class name leaves theirs empty, and it is then refused by the comparison
  // below.
  if (source->variableExists(AA_SELF_CLASS_NAME)) source->getSelfClassName(theirs);
  const std::string ours = ClassName();
  if (!SameText(theirs, ours))
    throw Exception(std::string(kCreatePrefix) + "The input associative array is not a \"" + ours +
                    "\" class instance.");
  TDynamicNameVariantPairArray pairs;
  source->getNameVariantPairs(pairs);
  // The class name field is left out because the new record already got its own from the
  // constructor.
  for (const TNameVariantPair& pair : pairs)
    if (!isSelfClassNameField(pair.name)) setVariable(pair.name, pair.value);
}

// ---------------- report field tests ----------------

namespace {
int32_t reportInteger(IRovioReport& report, int32_t index) {
  return report.getRovioReportObject()->getIntegerByPropertyNdx(index);
}
}  // namespace

bool rovioReportIsHomePositionSet(IRovioReport& report) {
  return (reportInteger(report, ROVIO_NDX_FLAGS) & ROVIO_FLAG_HOME_POSITION_SET) != 0;
}

bool rovioReportIsObstacleDetected(IRovioReport& report) {
  return (reportInteger(report, ROVIO_NDX_FLAGS) & ROVIO_FLAG_OBSTACLE_DETECTED) != 0;
}

bool rovioReportIsIRActive(IRovioReport& report) {
  return (reportInteger(report, ROVIO_NDX_FLAGS) & ROVIO_FLAG_IR_ACTIVE) != 0;
}

// Roaming and codes that are not known both count as not docked.
bool rovioReportIsDocked(IRovioReport& report) {
  const int32_t charging = reportInteger(report, ROVIO_NDX_CHARGING);
  return charging == ROVIO_CHARGING_DOCKED_NOT_CHARGING || charging == ROVIO_CHARGING_COMPLETED ||
         charging == ROVIO_CHARGING_CHARGING;
}

std::string rovioReportChargingStatusText(IRovioReport& report) {
  return rovioChargingStatusToText(reportInteger(report, ROVIO_NDX_CHARGING));
}

bool rovioReportIsAdministrator(IRovioReport& report) {
  return reportInteger(report, ROVIO_NDX_PRIVILEGE) == 0;
}

// ---------------- code conversions ----------------

std::string rovioChargingStatusToText(int32_t code) {
  switch (code) {
    case ROVIO_CHARGING_ROAMING: return "Roaming";
    case ROVIO_CHARGING_DOCKED_NOT_CHARGING: return "Docked but not charging";
    case ROVIO_CHARGING_COMPLETED: return "Charging (completed)";
    case ROVIO_CHARGING_CHARGING: return "Charging";
    // An unknown code becomes part of the text instead of raising, unlike in
    // rovioErrorCodeToDescription.
    default: return "Unknown charging/docked status code: " + IntToStr(code);
  }
}

std::string rovioErrorCodeToDescription(int32_t code) {
  switch (code) {
    case 0: return "CGI command successful";
    case 1: return "CGI command general failure";
    case 2: return "Robot is executing autonomous";
    case 3: return "CGI nav command: unknown action requested";
    case 5: return "No NS signal available";
    case 6: return "Path memory is full";
    case 7: return "Failed to read FLASH";
    case 8: return "FLASH error";
    case 9: return "No path with such name";
    case 10: return "Path name parameter is missing";
    case 11: return "Save path command received while not in recording mode";
    case 12: return "Flash subsystem failure";
    case 13:
    case 14:
    case 15: return "Flash operation failed";
    case 16: return "Flash failed";
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return "Not applicable";
    case 22: return "One or more parameters are out of expected range";
    case 23: return "One or more parameters are missing";
    // Code 4 has no text and ends up here too, together with negative codes and those above 23.
    default:
      throw Exception("(rovioErrorCodeToDescription) Invalid Rovio response code:" +
                      IntToStr(code));
  }
}

namespace {
struct TRovioResolution {
  int32_t code;
  int32_t width;
  int32_t height;
};
// Used in both directions, so each code and each pair of width and height must appear only once;
// the first match wins.
constexpr TRovioResolution kResolutions[] = {
    {0, 176, 144}, {1, 320, 240}, {2, 352, 240}, {3, 640, 480}};

// The pointer refers to the constant table, so it stays valid; null means an unknown code, and
// each caller turns that into its own error.
const TRovioResolution* findResolution(int32_t code) {
  for (const auto& r : kResolutions)
    if (r.code == code) return &r;
  return nullptr;
}
}  // namespace

int32_t rovioVideoResolutionToWidth(int32_t code) {
  const TRovioResolution* r = findResolution(code);
  if (!r) throw Exception("(rovioVideoResolutionToWidth) Invalid video resolution constant.");
  return r->width;
}

int32_t rovioVideoResolutionToHeight(int32_t code) {
  const TRovioResolution* r = findResolution(code);
  if (!r) throw Exception("(rovioVideoResolutionToHeight) Invalid video resolution constant.");
  return r->height;
}

// Both sizes must match, as the height alone is not enough: 320 by 240 gives 1 and 352 by 240
// gives 2. A pair outside the table raises; no nearest size is chosen.
int32_t videoWidthHeightToRovioResolution(int32_t width, int32_t height) {
  for (const auto& r : kResolutions)
    if (r.width == width && r.height == height) return r.code;
  throw Exception(Format("(videoWidthHeightToRovioResolution) Invalid width/height pair: %d, %d",
                         {width, height}));
}
