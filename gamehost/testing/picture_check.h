// Test verbs for the course of a game as gamehost writes it: the SVG read back with a real XML
// parser (libxml2), rendered with a real renderer (rsvg-convert), and the CSV table split into
// rows.
#pragma once

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "subprocess.h"

namespace gamehost::testing {

struct SvgElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;

  std::string operator[](const std::string& attribute) const {
    auto it = attributes.find(attribute);
    return it == attributes.end() ? std::string() : it->second;
  }
  double Number(const std::string& attribute) const {
    return std::strtod((*this)[attribute].c_str(), nullptr);
  }
};

// An SVG file parsed by libxml2; ok() is false, with the parser's complaint in error, when the
// file is not well-formed XML or its root is not an svg element.
class SvgFile {
 public:
  explicit SvgFile(const std::string& path) {
    doc_.reset(xmlReadFile(path.c_str(), nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc_) {
      const xmlError* e = xmlGetLastError();
      error = e && e->message ? e->message : "cannot parse " + path;
      return;
    }
    const xmlNode* root = xmlDocGetRootElement(doc_.get());
    if (!root || std::string(reinterpret_cast<const char*>(root->name)) != "svg" || !root->ns ||
        std::string(reinterpret_cast<const char*>(root->ns->href)) !=
            "http://www.w3.org/2000/svg") {
      error = "the root is not an SVG element";
      doc_.reset();
    }
  }
  bool ok() const { return doc_ != nullptr; }

  // Elements matching an XPath expression in which "s:" is the SVG namespace.
  std::vector<SvgElement> Find(const std::string& xpath) const {
    std::vector<SvgElement> found;
    if (!doc_) return found;
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
        xmlXPathNewContext(doc_.get()), xmlXPathFreeContext);
    xmlXPathRegisterNs(context.get(), BAD_CAST "s", BAD_CAST "http://www.w3.org/2000/svg");
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(BAD_CAST xpath.c_str(), context.get()), xmlXPathFreeObject);
    if (!result || !result->nodesetval) return found;
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      const xmlNode* node = result->nodesetval->nodeTab[i];
      if (node->type != XML_ELEMENT_NODE) continue;
      SvgElement e;
      e.name = reinterpret_cast<const char*>(node->name);
      for (const xmlAttr* a = node->properties; a; a = a->next) {
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
        e.attributes[reinterpret_cast<const char*>(a->name)] =
            value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
      }
      xmlChar* text = xmlNodeGetContent(node);
      e.text = text ? reinterpret_cast<const char*>(text) : "";
      xmlFree(text);
      found.push_back(std::move(e));
    }
    return found;
  }

  std::string error;

 private:
  struct Free {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
  };
  std::unique_ptr<xmlDoc, Free> doc_;
};

// The width and height in a PNG file's header, or 0 x 0 when it is not a PNG.
inline std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& path) {
  const std::string data = ReadFile(path);
  if (data.size() < 24 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      data.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto be32 = [&data](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(data[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

// Renders an SVG file to a PNG with rsvg-convert; its output (an error) when it fails.
inline ProcessResult RenderSvg(const std::string& svg, const std::string& png) {
  return RunProcess({RSVG_CONVERT, svg, "-o", png});
}

// The rows of a CSV table, fields unquoted.
inline std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    any = true;
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      any = false;
    } else if (c != '\r') {
      field += c;
    }
  }
  if (any) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

// A CSV table with its header: cells by column name.
struct Timeline {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;

  explicit Timeline(const std::string& text) {
    rows = CsvRows(text);
    if (!rows.empty()) {
      header = rows.front();
      rows.erase(rows.begin());
    }
  }
  int Column(const std::string& name) const {
    for (std::size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return static_cast<int>(i);
    return -1;
  }
  std::string Cell(std::size_t row, const std::string& column) const {
    const int c = Column(column);
    return c < 0 || static_cast<std::size_t>(c) >= rows[row].size() ? "?" : rows[row][c];
  }
};

// The box a line of text covers in a monospaced font (0.6 em a character, as the drawing
// assumes; the fonts it names have that advance), from its anchor on the baseline.
struct TextBox {
  double x0, y0, x1, y1;
  std::string text;
};

inline TextBox BoxOf(const SvgElement& t) {
  const double size = t.Number("font-size");
  std::size_t glyphs = 0;
  for (char c : t.text) glyphs += (static_cast<unsigned char>(c) >> 6) != 2;
  const double w = static_cast<double>(glyphs) * 0.6 * size;
  const std::string anchor = t["text-anchor"];
  const double x = t.Number("x");
  const double x0 = anchor == "middle" ? x - w / 2 : anchor == "end" ? x - w : x;
  return {x0, t.Number("y") - 0.75 * size, x0 + w, t.Number("y") + 0.2 * size, t.text};
}

}  // namespace gamehost::testing
