/*
 * Turns finished suite rows into text that a CI can read, and returns it as strings; nothing here
 * writes a file or keeps state between calls. TAP comes in pieces, a head with the plan and then
 * one test point per row, while JUnit comes as one document because its opening tag carries totals
 * over the rows. Free text such as paths, reasons and details is first made valid UTF-8 and then
 * escaped by the rules of the place it lands in: XML, a YAML scalar or a TAP description.
 */
#include "cli/suite_report.h"

#include <cstdint>
#include <cstdio>

namespace gamehost {

namespace {

// Bytes that are not UTF-8 become U+FFFD, so that a reader never stops at a module's garbage.
std::string ValidUtf8(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the sequence: 0xC3 >> 5 is 6, so two bytes. A stray
    // continuation byte matches no pattern and gets 0, which fails below.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // The size test must come first, since the loops below read text[i + k] unchecked. 0xC0 and
    // 0xC1 could only start overlong forms, and lead bytes above 0xF4 lie past U+10FFFF.
    bool ok = n > 0 && i + n <= text.size() && !(n == 2 && c < 0xC2) && !(n == 4 && c > 0xF4);
    for (std::size_t k = 1; ok && k < n; ++k)
      ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (ok && n == 3) {
      const unsigned char d = static_cast<unsigned char>(text[i + 1]);
      ok = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0);  // overlong, surrogates
    }
    if (ok && n == 4) {
      const unsigned char d = static_cast<unsigned char>(text[i + 1]);
      // Overlong below 0x90 after 0xF0; past U+10FFFF from 0x90 after 0xF4.
      ok = !(c == 0xF0 && d < 0x90) && !(c == 0xF4 && d >= 0x90);
    }
    if (ok) {
      out.append(text, i, n);
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      // Skips one byte, not n, so that a good character after a broken lead survives: 0xC3
      // followed by 'A' gives U+FFFD and then 'A'.
      ++i;
    }
  }
  return out;
}

// XML 1.0 text or attribute value: the five specials escaped, control characters (which XML
// cannot hold at all) as \xNN.
std::string Xml(const std::string& text) {
  std::string out;
  for (char ch : ValidUtf8(text)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      // As references, because an XML parser turns a literal line break or tab in an attribute
      // into a space.
      case '\n':
        out += "&#10;";
        break;
      case '\t':
        out += "&#9;";
        break;
      default:
        // Tested on the unsigned value: where char is signed, the bytes of a UTF-8 sequence would
        // be negative and pass for control characters. A carriage return ends here too, as \x0D.
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += ch;
        }
    }
  }
  return out;
}

// A YAML double-quoted scalar.
std::string YamlQuoted(const std::string& text) {
  std::string out = "\"";
  for (char ch : ValidUtf8(text)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// A test point's description: one line, and '#' would start a directive.
std::string TapDescription(const std::string& text) {
  std::string out;
  for (char ch : ValidUtf8(text)) {
    if (ch == '#' || ch == '\\') out += '\\';
    // A line break would end the test point and leave the rest as a stray line of the stream.
    out += (ch == '\n' || ch == '\r') ? ' ' : ch;
  }
  return out;
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", s);
  return text;
}

}  // namespace

const char* ResultWord(SuiteRow::Result result) {
  switch (result) {
    case SuiteRow::Result::Pass:
      return "PASS";
    case SuiteRow::Result::Fail:
      return "FAIL";
    case SuiteRow::Result::Crash:
      return "CRASH";
    case SuiteRow::Result::Hang:
      return "HANG";
    case SuiteRow::Result::Error:
      return "ERROR";
  }
  // Reached only by a value that is none of the enumerators.
  return "ERROR";
}

// The plan promises count test points, so the caller has to follow it with that many TapLine
// results, numbered from 1.
std::string TapHead(std::size_t count) {
  return "TAP version 14\n1.." + std::to_string(count) + "\n";
}

std::string TapLine(const SuiteRow& row, std::size_t number) {
  const bool pass = row.result == SuiteRow::Result::Pass;
  std::string text = std::string(pass ? "ok " : "not ok ") + std::to_string(number) + " - " +
                     TapDescription(row.path) + "\n";
  if (pass) return text;
  text += "  ---\n";
  text += "  result: " + std::string(ResultWord(row.result)) + "\n";
  text += "  message: " + YamlQuoted(row.reason) + "\n";
  text += "  exitcode: " + std::to_string(row.exitCode) + "\n";
  if (!row.details.empty()) {
    text += "  details:\n";
    for (const std::string& d : row.details) text += "    - " + YamlQuoted(d) + "\n";
  }
  text += "  ...\n";
  return text;
}

std::string JUnitXml(const std::vector<SuiteRow>& rows, const std::string& module, double seconds) {
  // Crash, Hang and Error all count as errors, the same split that picks the element below; the
  // two must stay in step. Rows of Pass, Fail, Hang and Error give tests 4, failures 1, errors 2.
  std::size_t failures = 0, errors = 0;
  for (const SuiteRow& r : rows) {
    if (r.result == SuiteRow::Result::Fail) ++failures;
    if (r.result != SuiteRow::Result::Fail && r.result != SuiteRow::Result::Pass) ++errors;
  }
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  text += "<testsuite name=\"gamehost test " + Xml(module) + "\" tests=\"" +
          std::to_string(rows.size()) + "\" failures=\"" + std::to_string(failures) +
          "\" errors=\"" + std::to_string(errors) + "\" skipped=\"0\" time=\"" + Seconds(seconds) +
          "\">\n";
  for (const SuiteRow& r : rows) {
    text += "  <testcase name=\"" + Xml(r.path) + "\" classname=\"" + Xml(module) + "\" time=\"" +
            Seconds(r.seconds) + "\"";
    if (r.result == SuiteRow::Result::Pass) {
      text += "/>\n";
      continue;
    }
    const char* element = r.result == SuiteRow::Result::Fail ? "failure" : "error";
    std::string body;
    for (const std::string& d : r.details) body += Xml(d) + "\n";
    text += ">\n    <" + std::string(element) + " type=\"" + ResultWord(r.result) +
            "\" message=\"" + Xml(r.reason) + "\">" + body + "</" + element + ">\n";
    text += "  </testcase>\n";
  }
  text += "</testsuite>\n";
  return text;
}

}  // namespace gamehost
