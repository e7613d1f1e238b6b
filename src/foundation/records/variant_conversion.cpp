// Variant text: writing and reading the tagged form of one Variant value.
#include "foundation/records/variant_conversion.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "rtl/currency.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Writes one Variant as text in tags named after its type, and builds a Variant from such text
// again. Writing descends into arrays element by element; reading lets FindTag mark where an
// element lies, converts its content by tag name and calls itself again for array elements. Angle
// brackets inside strings carry a backslash, which FindTag relies on to tell them from tags. Types
// are not always kept: several integer types share a tag and come back sized by their value, and
// arrays come back as arrays of Variants. Unsupported types, unknown tags and badly nested text
// raise exceptions.
void appendTagged(std::string& out, std::string_view name, std::string_view content) {
  out += '<';
  out += name;
  out += '>';
  out += content;
  out += "</";
  out += name;
  out += '>';
}

// Gives, for example, "2024/03/05 07:08:09:010". The milliseconds follow a colon, not a point,
// because xmlDateToDateTime cuts at slashes, colons and blanks only.
std::string dateText(TDateTime dt) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d:%03d", y, mo, d, h, mi, s, ms);
  return buf;
}

// NaN and the infinities have no decimal text that a receiver reads.
double finiteValue(const Variant& v, const char* tag) {
  const double d = v.AsDouble();
  if (!std::isfinite(d))
    throw Exception(std::string("(Var2XML) A value that is not a finite number (NaN or infinite) "
                                "can not be written as <") +
                    tag + ">.");
  return d;
}

// The date text holds years 1 to 9999 only.
TDateTime writableDate(const Variant& v) {
  const TDateTime dt = v.AsDateTime();
  int y = 0, mo = 0, d = 0;
  DecodeDate(dt, y, mo, d);
  if (y < 1 || y > 9999)
    throw Exception(
        "(Var2XML) A date outside the years 1 to 9999 can not be written as <varDate>.");
  return dt;
}

// Appends to the caller's string, so nested arrays build one text without temporary copies.
void writeVariant(std::string& out, const Variant& v) {
  const TVarType t = v.VType();
  // The by-reference and array marks are bits added to the type code, so both are tested before
  // the switch, which compares bare codes.
  if (t & varByRef) throw Exception("(Var2XML) Unsupported Variant type: " + VarTypeAsText(t));
  if (t & varArray) {
    if (VarArrayDimCount(v) != 1)
      throw Exception("(Var2XML) Only one-dimensional arrays are supported.");
    // Both bounds are inclusive and are written out, so an array from 1 to 3 is read back with the
    // same indexes and three elements.
    const int low = VarArrayLowBound(v, 1), high = VarArrayHighBound(v, 1);
    out += "<varArray><lwrBound>";
    out += IntToStr(low);
    out += "</lwrBound><uprBound>";
    out += IntToStr(high);
    out += "</uprBound>";
    for (int i = low; i <= high; ++i) writeVariant(out, VarArrayGet(v, i));
    out += "</varArray>";
    return;
  }
  switch (t) {
    case varEmpty: out += "<varEmpty></varEmpty>"; return;
    case varNull: out += "<varNull></varNull>"; return;
    case varShortInt:  // no tag of its own; the 16-bit signed one holds it whole
    case varSmallint: appendTagged(out, "varSmallInt", IntToStr(v.AsInt64())); return;
    case varInteger: appendTagged(out, "varInteger", IntToStr(v.AsInt64())); return;
    case varSingle:
      appendTagged(out, "varSingle", floatText(finiteValue(v, "varSingle"), true));
      return;
    case varDouble:
      appendTagged(out, "varDouble", floatText(finiteValue(v, "varDouble"), false));
      return;
    case varCurrency: appendTagged(out, "varCurrency", CurrToStr(v.AsCurrency())); return;
    case varDate: appendTagged(out, "varDate", dateText(writableDate(v))); return;
    case varError: appendTagged(out, "varError", v.AsString()); return;
    case varBoolean: appendTagged(out, "varBoolean", v.AsBoolean() ? "True" : "False"); return;
    case varByte: appendTagged(out, "varByte", IntToStr(v.AsInt64())); return;
    case varWord:
    case varLongWord:
    // The tag does not tell these types apart: a 64-bit 5 is read back by wordValue as a 16-bit
    // unsigned value.
    case varInt64: appendTagged(out, "varWord", IntToStr(v.AsInt64())); return;
    // Kept apart from the signed case because values above 2^63 - 1 do not fit in an int64_t.
    case varUInt64: appendTagged(out, "varWord", UIntToStr(v.AsUInt64())); return;
    case varOleStr:
    case varString:
    case varUString: {
      const std::string s = v.AsString();
      // "\" before the closing tag would hide its "<": not representable.
      if (!s.empty() && s.back() == '\\')
        throw Exception("(Var2XML) A text value cannot end with a backslash.");
      out += "<varString>";
      out.reserve(out.size() + s.size() + 12);
      for (char c : s) {
        // a<b is written as a\<b. Backslashes themselves are not doubled: \< becomes \\<, and
        // unescapeText drops only the one right before the bracket, which gives \< again.
        if (c == '<' || c == '>') out += '\\';
        out += c;
      }
      out += "</varString>";
      return;
    }
    default: throw Exception("(Var2XML) Unsupported Variant type: " + VarTypeAsText(t));
  }
}

// Looks at one preceding byte only, in the whole text rather than in the range being searched.
bool escapedAt(std::string_view text, size_t i) { return i > 0 && text[i - 1] == '\\'; }

[[noreturn]] void invalidXml() { throw Exception("(FindTag) Invalid XML!"); }

std::string unescapeText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Skips just the backslash; the bracket is copied in the next round. A backslash before any
    // other character is kept.
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '<' || s[i + 1] == '>')) continue;
    out += s[i];
  }
  return out;
}

// Decimal text of "<varWord>": 0..65535 stays 16-bit unsigned; wider values keep a type that
// holds them whole.
Variant wordValue(std::string_view s) {
  // Picks the first type that holds the value: 65535 stays 16-bit, 65536 becomes a 32-bit
  // unsigned, 4294967296 a signed 64-bit, and only values above INT64_MAX an unsigned 64-bit.
  auto unsignedValue = [](uint64_t u) {
    if (u <= 0xFFFF) return Variant(static_cast<unsigned short>(u));
    if (u <= 0xFFFFFFFFull) return Variant(static_cast<unsigned int>(u));
    if (u <= uint64_t(INT64_MAX)) return Variant(static_cast<long long>(u));
    return Variant(static_cast<unsigned long long>(u));
  };
  uint64_t u = 0;
  const char* b = s.data();
  const char* e = b + s.size();
  if (!s.empty() && s[0] != '-') {
    auto [p, ec] = std::from_chars(b, e, u);
    // The number must fill the whole text; with anything left over, the text goes to the library
    // call below.
    if (ec == std::errc() && p == e) return unsignedValue(u);
  }
  // Negative, or a text only the library reads (blanks around it): the same types by value,
  // or the library's error.
  const int64_t v = StrToInt64(s);
  if (v >= 0) return unsignedValue(uint64_t(v));
  return Variant(static_cast<long long>(v));
}

// The shortest text of the largest singles reads just beyond their range as a double.
Variant singleValue(std::string_view s) {
  double d = StrToFloat(s);
  constexpr double kRoundsToMax = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  // The largest single is written with nine digits as 3.40282347E38, slightly above FLT_MAX.
  // Anything below the halfway point to 2^128 would round to FLT_MAX, so it is set to that before
  // the conversion; larger values go on unchanged.
  if (std::fabs(d) > FLT_MAX && std::fabs(d) < kRoundsToMax) d = std::copysign(double(FLT_MAX), d);
  return VarAsType(Variant(d), varSingle);
}

// Received texts are not trusted to nest arrays without end.
constexpr int kMaxArrayDepth = 100;

// Declared ahead because decodeArray and decodeFound call each other.
Variant decodeFound(std::string_view text, const TXmlTagInfo& info, int depth);

Variant decodeArray(std::string_view text, const TXmlTagInfo& info, int depth) {
  // The outermost array has depth 0, so 100 levels are read and the 101st raises.
  if (depth >= kMaxArrayDepth) throw Exception("(XML2Var) Arrays nested too deeply.");
  // Stops an empty <varArray></varArray>, for which the inclusive end computed next would lie
  // before the start of the content.
  if (info.contentEnd <= info.contentStart) throw Exception("(XML2Var) Illegal tag name: ");
  const size_t last = info.contentEnd - 1;
  // The two bounds must come first and in this order; each search starts right behind the element
  // found before it.
  TXmlTagInfo lo = FindTag(text, info.contentStart, last);
  if (lo.tag != "<lwrBound>") throw Exception("(XML2Var) Illegal tag name: " + lo.tag);
  TXmlTagInfo hi = FindTag(text, lo.endPos + 1, last);
  if (hi.tag != "<uprBound>") throw Exception("(XML2Var) Illegal tag name: " + hi.tag);
  const int low = StrToInt(text.substr(lo.contentStart, lo.contentEnd - lo.contentStart));
  const int high = StrToInt(text.substr(hi.contentStart, hi.contentEnd - hi.contentStart));
  // The elements are collected before the array is created, so a text that claims a huge upper
  // bound but holds few elements fails at the first missing one instead of first reserving room
  // for all.
  std::vector<Variant> items;
  size_t pos = hi.endPos + 1;
  // The 64-bit counter can step past an upper bound of INT_MAX, where an int would overflow.
  for (int64_t i = low; i <= high; ++i) {
    // With no text left the info stays empty, and decodeFound raises on its empty tag.
    TXmlTagInfo el = pos <= last ? FindTag(text, pos, last) : TXmlTagInfo{};
    items.push_back(decodeFound(text, el, depth + 1));
    pos = el.endPos + 1;
  }
  Variant result = VarArrayCreate(low, high, varVariant);
  int index = low;
  for (Variant& item : items) VarArrayPut(result, item, index++);
  return result;
}

// Tags must match exactly, including case. An empty tag, which is how FindTag reports that it
// found nothing, reaches the exception at the end.
Variant decodeFound(std::string_view text, const TXmlTagInfo& info, int depth) {
  const std::string& tag = info.tag;
  if (tag == "<varArray>") return decodeArray(text, info, depth);
  if (tag == "<varNull>") return Null();
  if (tag == "<varEmpty>") return Variant();
  const std::string_view content =
      text.substr(info.contentStart, info.contentEnd - info.contentStart);
  auto as = [&](TVarType type) { return VarAsType(Variant(content), type); };
  if (tag == "<varString>") return Variant(unescapeText(content));
  if (tag == "<varInteger>") return as(varInteger);
  if (tag == "<varWord>") return wordValue(content);
  if (tag == "<varBoolean>") return as(varBoolean);
  if (tag == "<varDouble>") return as(varDouble);
  if (tag == "<varDate>") return VarFromDateTime(xmlDateToDateTime(content));
  if (tag == "<varSmallInt>") return as(varSmallint);
  if (tag == "<varByte>") return as(varByte);
  if (tag == "<varSingle>") return singleValue(content);
  if (tag == "<varCurrency>") return as(varCurrency);
  if (tag == "<varError>") return VarAsError(StrToInt(content));
  throw Exception("(XML2Var) Illegal tag name: " + tag);
}

}  // namespace

std::string floatText(double d, bool single) {
  auto same = [&](const std::string& s) {
    double back = 0;
    if (!TryStrToFloat(s, back)) return false;
    // A single is compared after narrowing, since its short decimal text seldom equals it as a
    // double.
    return single ? float(back) == float(d) : back == d;
  };
  std::string s = single ? FloatToStrF(d, ffGeneral, 7, 0) : FloatToStr(d);
  if (same(s)) return s;
  std::string exact = FloatToStrF(d, ffGeneral, single ? 9 : 17, 0);
  // If the long text does not read back either, the short one is used.
  return same(exact) ? exact : s;
}

std::string Var2XML(const Variant& v) {
  std::string out;
  writeVariant(out, v);
  return out;
}

// Finds the first complete element between first and last, both inclusive, and returns positions
// in the whole text. For <varByte>7</varByte> the content starts at 9 and ends before 10, and
// endPos is 19, the closing bracket.
TXmlTagInfo FindTag(std::string_view text, size_t first, size_t last) {
  TXmlTagInfo result;
  if (text.empty() || first >= text.size()) return result;
  if (last >= text.size()) last = text.size() - 1;
  // Open tags, innermost last. They are views into the text, so nothing is copied while nesting is
  // checked.
  std::vector<std::string_view> open;
  size_t i = first;
  while (i <= last) {
    size_t start = text.find('<', i);
    if (start == std::string_view::npos || start > last) break;
    if (escapedAt(text, start)) {
      i = start + 1;
      continue;
    }
    size_t end = start + 1;
    // Looks for the bracket that ends the tag, passing over escaped ones.
    for (;;) {
      end = text.find('>', end);
      if (end == std::string_view::npos || end > last) {
        end = std::string_view::npos;
        break;
      }
      if (!escapedAt(text, end)) break;
      ++end;
    }
    // If an element is already open, the check after the loop raises; otherwise the result stays
    // empty.
    if (end == std::string_view::npos) break;  // an unfinished tag
    const std::string_view tag = text.substr(start, end - start + 1);
    const bool closing = tag.size() >= 2 && tag[1] == '/';
    if (open.empty()) {
      if (closing) invalidXml();
      result.tag = std::string(tag);
      result.contentStart = end + 1;
      open.push_back(tag);
    } else if (!closing) {
      open.push_back(tag);
    } else {
      // "</x>" read as "<x>" must equal the innermost open tag.
      const std::string_view top = open.back();
      if (top.substr(1) != tag.substr(2)) invalidXml();
      // The outermost element is closed, so the search ends here and later text is left to the
      // caller, who continues at endPos + 1.
      if (open.size() == 1) {
        result.contentEnd = start;
        result.endPos = end;
        return result;
      }
      open.pop_back();
    }
    i = end + 1;
  }
  if (!open.empty()) invalidXml();  // the opening tag is never closed
  return result;
}

Variant XML2Var(std::string_view text, size_t first, size_t last) {
  return decodeFound(text, FindTag(text, first, last), 0);
}

Variant xmlTextToVariant(std::string_view text) {
  // size() - 1 would wrap around on empty text. This way FindTag finds nothing and the usual
  // "Illegal tag name" error is raised.
  if (text.empty()) return XML2Var(text, 0, 0);
  return XML2Var(text, 0, text.size() - 1);
}

// Reads the seven numbers written by dateText, from year to milliseconds. A separator may be any
// of the three characters at any place; only the count of the pieces is checked here.
TDateTime xmlDateToDateTime(std::string_view content) {
  int parts[7];
  int n = 0;
  size_t i = 0;
  while (true) {
    size_t j = content.find_first_of("/: ", i);
    std::string_view piece = content.substr(i, j == std::string_view::npos ? j : j - i);
    // Tested before storing, so an eighth piece raises instead of being written past the end of
    // the array.
    if (n == 7) throw EConvertError("'" + std::string(content) + "' is not a valid date and time");
    parts[n++] = StrToInt(piece);
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  // Fewer than seven pieces, such as a date without its time, are refused too, as the rest of the
  // array was never set.
  if (n != 7) throw EConvertError("'" + std::string(content) + "' is not a valid date and time");
  return EncodeDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]);
}
