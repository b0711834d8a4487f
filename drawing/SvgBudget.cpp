// The work budget of SVG pictures (SvgBudget.h): the document is read with expat into a graph
// of elements whose edges are their children and the elements they refer to; the work of an
// element is itself, its children's and its references' work, counted once per element in a
// walk that keeps its own stack (references may chain deeper than the call stack allows).
#include "drawing/SvgBudget.h"

#include <expat.h>
#include <strings.h>
#include <zlib.h>

#include <cstring>

#include "base/Text.h"
#include "runtime/Map.h"

namespace {

using svg_budget::maxDepth;
using svg_budget::maxDrawnElements;
using svg_budget::maxFilters;

struct SvgNode {
  vector<uint32_t> edges;  // children, then the resolved references
  vector<string> refs;     // ids referred to, resolved after the document is read
  bool filter = false;
};

struct SvgReader {
  XML_Parser parser = nullptr;
  vector<SvgNode> nodes;
  vector<uint32_t> open;  // the elements being read, innermost last
  map<string, uint32_t> ids;
  string refused;
};

char const* localName(char const* name) {
  char const* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

// Every "url(#id)" of an attribute value (a presentation attribute or a style).
void addUrlRefs(char const* value, vector<string>& refs) {
  for (char const* at = std::strstr(value, "url("); at; at = std::strstr(at + 4, "url(")) {
    char const* p = at + 4;
    while (*p == ' ' || *p == '\'' || *p == '"')
      ++p;
    if (*p != '#')
      continue;
    char const* start = ++p;
    while (*p && *p != ')' && *p != '\'' && *p != '"' && *p != ' ')
      ++p;
    if (p > start)
      refs.push_back(string(start, unsigned(p - start)));
  }
}

// Whether an image reference is a data URL of an SVG document: the renderer would draw that
// document too, unchecked.
bool embedsSvg(char const* href) {
  while (*href == ' ' || *href == '\t' || *href == '\n' || *href == '\r')
    ++href;
  return strncasecmp(href, "data:image/svg", 14) == 0;
}

void stop(SvgReader* r, string const& why) {
  if (r->refused.empty())
    r->refused = why;
  XML_StopParser(r->parser, XML_FALSE);
}

void XMLCALL onSvgStart(void* data, XML_Char const* name, XML_Char const** attributes) {
  auto* r = static_cast<SvgReader*>(data);
  if (r->open.size() >= maxDepth) {
    stop(r, formatString("elements nested deeper than %u", maxDepth));
    return;
  }
  // Every element read is drawn at least once: more than the budget is refused while reading.
  if (r->nodes.size() >= maxDrawnElements) {
    stop(r, formatString("more than %llu elements", (unsigned long long)maxDrawnElements));
    return;
  }
  auto index = uint32_t(r->nodes.size());
  if (!r->open.empty())
    r->nodes[r->open.back()].edges.push_back(index);
  r->nodes.emplace_back();
  SvgNode& node = r->nodes.back();
  node.filter = std::strcmp(localName(name), "filter") == 0;
  for (XML_Char const** a = attributes; a[0]; a += 2) {
    char const* attribute = localName(a[0]);
    if (std::strcmp(attribute, "id") == 0)
      r->ids[string(a[1])] = index;
    else if (std::strcmp(attribute, "href") == 0 && a[1][0] == '#')
      node.refs.push_back(string(a[1] + 1));
    else if (std::strcmp(attribute, "href") == 0 && embedsSvg(a[1]))
      stop(r, "an image holds another SVG document, whose work is not counted");
    else
      addUrlRefs(a[1], node.refs);
  }
  r->open.push_back(index);
}

void XMLCALL onSvgEnd(void* data, XML_Char const*) {
  auto* r = static_cast<SvgReader*>(data);
  if (!r->open.empty())
    r->open.pop_back();
}

// Entities are how a few bytes of XML become gigabytes; no picture needs them.
void XMLCALL onSvgEntity(void* data, XML_Char const*, int, XML_Char const*, int, XML_Char const*,
                         XML_Char const*, XML_Char const*, XML_Char const*) {
  stop(static_cast<SvgReader*>(data), "the document declares entities");
}

struct Work {
  uint64_t drawn = 0;
  uint64_t filters = 0;
};

uint64_t capped(uint64_t a, uint64_t b, uint64_t cap) {
  uint64_t sum = a + b;
  return sum > cap ? cap : sum;
}

// The work of every element reached from the root, or false (and why) for a cycle.
bool countWork(vector<SvgNode> const& nodes, Work& total, string& why) {
  enum : uint8_t { unseen, walking, done };
  vector<uint8_t> state(nodes.size(), uint8_t(unseen));
  vector<Work> work(nodes.size(), Work{});
  struct Step {
    uint32_t node;
    uint32_t next;  // the next edge to follow
  };
  vector<Step> stack;
  stack.push_back(Step{0, 0});
  state[0] = walking;
  while (!stack.empty()) {
    Step& top = stack.back();
    SvgNode const& node = nodes[top.node];
    if (top.next < node.edges.size()) {
      uint32_t to = node.edges[top.next++];
      if (state[to] == walking) {
        why = "an element refers to itself";
        return false;
      }
      if (state[to] == unseen) {
        state[to] = walking;
        stack.push_back(Step{to, 0});
      }
      continue;
    }
    // Every edge is done: this element's work is its own and theirs, capped past the budget.
    Work w{1, node.filter ? 1u : 0u};
    for (uint32_t to : node.edges) {
      w.drawn = capped(w.drawn, work[to].drawn, maxDrawnElements + 1);
      w.filters = capped(w.filters, work[to].filters, maxFilters + 1);
    }
    work[top.node] = w;
    state[top.node] = done;
    stack.pop_back();
  }
  total = work[0];
  return true;
}

}  // namespace

bool svgWithinBudget(vector<uint8_t> const& document, string& why) {
  SvgReader r;
  r.parser = XML_ParserCreate(nullptr);
  if (!r.parser) {
    why = "no memory for the XML reader";
    return false;
  }
  XML_SetUserData(r.parser, &r);
  XML_SetElementHandler(r.parser, &onSvgStart, &onSvgEnd);
  XML_SetEntityDeclHandler(r.parser, &onSvgEntity);
  bool parsed = XML_Parse(r.parser, reinterpret_cast<char const*>(document.data()), int(document.size()),
                          XML_TRUE) == XML_STATUS_OK;
  if (!parsed && r.refused.empty())
    r.refused = formatString("not XML: %s", XML_ErrorString(XML_GetErrorCode(r.parser)));
  XML_ParserFree(r.parser);
  if (!r.refused.empty()) {
    why = r.refused;
    return false;
  }
  if (r.nodes.empty()) {
    why = "no elements";
    return false;
  }
  for (SvgNode& node : r.nodes) {
    for (string const& id : node.refs) {
      if (uint32_t const* to = r.ids.get(id))
        node.edges.push_back(*to);
    }
  }
  Work total;
  if (!countWork(r.nodes, total, why))
    return false;
  if (total.drawn > maxDrawnElements) {
    why = formatString("more than %llu elements drawn", (unsigned long long)maxDrawnElements);
    return false;
  }
  if (total.filters > maxFilters) {
    why = formatString("more than %llu filters applied", (unsigned long long)maxFilters);
    return false;
  }
  return true;
}

bool inflateSvgz(vector<uint8_t> const& compressed, uint64_t limit, vector<uint8_t>& out, string& why) {
  out.clear();
  z_stream zs{};
  // 16 + the largest window: gzip members only.
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) {
    why = "no memory to inflate";
    return false;
  }
  zs.next_in = const_cast<Bytef*>(compressed.data());
  zs.avail_in = uInt(compressed.size());
  uint8_t chunk[16384];
  int status = Z_OK;
  while (status == Z_OK) {
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    status = inflate(&zs, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END)
      break;
    auto got = unsigned(sizeof chunk - zs.avail_out);
    if (out.size() + uint64_t(got) > limit) {
      inflateEnd(&zs);
      out.clear();
      why = formatString("inflates past %llu bytes", (unsigned long long)limit);
      return false;
    }
    out.insert(out.end(), chunk, chunk + got);
    if (status == Z_OK && got == 0 && zs.avail_in == 0) {
      status = Z_BUF_ERROR;
      break;
    }
  }
  inflateEnd(&zs);
  if (status != Z_STREAM_END) {
    out.clear();
    why = "not gzip data, or cut short";
    return false;
  }
  return true;
}
