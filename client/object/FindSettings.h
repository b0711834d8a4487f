// What a find bar asks its listeners to search for, and the text test they use. The settings are
// the bar's own object: the listeners read the text and options from the event and write the
// outcome into status before the firing returns.
#pragma once

#include <cstdint>

#include "base/EventListener.h"
#include "base/RefPtr.h"
#include "common/object/BaseObject.h"
#include "runtime/String.h"

class FindSettings final : public BaseObject {
 public:
  // Indexes into the status texts.
  static constexpr uint32_t statusNone = 0;
  static constexpr uint32_t statusSearching = 1;
  static constexpr uint32_t statusNotFound = 2;

  bool backward = false;
  string what;
  bool caseSensitive = false;
  bool findInLabels = true;
  bool findInTooltips = false;
  uint32_t status = statusNone;
  bool closeRequested = false;
};

// The status texts by index: fifteen blanks, "searching...", "not found".
char const* const* findStatusTexts();

class FindEvent : public IEvent {
 public:
  explicit FindEvent(FindSettings* settings) : settings_(settings) {}
  FindSettings* settings() const { return settings_.get(); }

 private:
  ref_ptr<FindSettings> settings_;
};

// Whether the text holds the settings' search text: byte for byte when case sensitive, else
// after both are folded by Unicode's simple case folding (so "ÄRGER" finds "ärger", not only
// ASCII letters). An empty search text matches every text.
bool findMatches(FindSettings const& settings, string const& text);

// The same test prepared once for many texts: the search text is folded here, not per text.
class TextFinder {
 public:
  explicit TextFinder(FindSettings const& settings);
  bool matches(string const& text);

 private:
  bool caseSensitive_;
  string needle_;
  bool needleHasNul_ = false;
  string folded_;
};
