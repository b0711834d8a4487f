// The EDIT control's lines (internal), free of windows and fonts: the text in paragraphs (split
// at CR LF, CR or LF), each broken into lines by DrawTextW's rule for DT_WORDBREAK, so that an
// edit wraps where DrawTextW would. The lines of every paragraph are known at once (the scroll
// range counts them), but they are found while the text is measured, keeping no per-unit
// extents; a paragraph's extents are measured when a position in it is first asked about. An
// edit measures and wraps again only the paragraphs it touched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/TextLayout.h"

namespace platform {

class EditLayout {
 public:
  // The widths of the text, from its font.
  class Metrics {
   public:
    // Writes `count` cumulative extents for `count` units (as GetTextExtentExPointW does).
    virtual void extents(const char16_t* text, int count, int* out) = 0;
    // Appends the lines of one paragraph (no line end inside), relative to its start: broken at
    // maxWidth when `wrap`, else one line; the lines and widths the extents would give.
    virtual void lines(std::u16string_view paragraph, bool wrap, int maxWidth,
                       std::vector<TextLine>* out) = 0;

    virtual ~Metrics() = default;
  };

  struct Line {
    int start = 0;   // first unit, in the whole text
    int length = 0;  // units shown (blanks at a wrap and the line end are left out)
    int end = 0;     // where the next line starts (its paragraph's end for the last line)
    int width = 0;
  };

  // singleLine: the whole text is one line, line ends included (a single-line edit).
  // wrap: paragraphs break into lines of at most maxWidth pixels.
  void setRules(bool singleLine, bool wrap, int maxWidth);
  // Lays out the whole text. `lineEnds`, when given, holds the position of every CR and LF of the
  // text in order (found while the text was taken in), so that it is not searched for them
  // again. `metrics` is kept for the extents asked for later: it lives as long as the layout,
  // or until the next reset.
  void reset(const std::u16string& text, Metrics& metrics, const std::vector<int>* lineEnds = nullptr);
  // Follows an edit: `removed` units at `start` became `inserted` units of `text`.
  void update(const std::u16string& text, int start, int removed, int inserted, Metrics& metrics);
  // Breaks the paragraphs into lines again (a new width).
  void rewrap(const std::u16string& text);

  int lineCount() const { return lineTotal_; }
  Line line(int index) const;
  // The line a caret at `pos` stands on: a position where a line was wrapped starts the next one.
  int lineOf(int pos) const;
  // The x of a caret at `pos` within its line.
  int xOf(const std::u16string& text, int pos) const;
  // The position on a line nearest to x (never inside a surrogate pair).
  int posAt(const std::u16string& text, int line, int x) const;
  // The width of the widest line.
  int widest() const;

 private:
  struct Paragraph {
    int start = 0;
    int length = 0;               // without its line end
    int breakLength = 0;          // 2 for CR LF, 1 for CR or LF, 0 for the last paragraph
    std::vector<TextLine> lines;  // starts relative to the paragraph
    // Cumulative, from the paragraph's start; measured when first needed (a cache, so the
    // queries that fill it stay const).
    mutable bool measured = false;
    mutable std::vector<int> extents;
  };

  void layParagraph(const std::u16string& text, Paragraph& p) const;
  // Splits [from, to) of the text into paragraphs, laid out, written into `out` from index
  // `reuse` on (reusing the entries there); `last` when `to` is the end of the text (which then
  // may end with an empty paragraph); `lineEnds` as for reset, for the whole text. Answers the
  // index after the last one written.
  std::size_t parse(const std::u16string& text, int from, int to, bool last, std::vector<Paragraph>* out,
                    std::size_t reuse, const std::vector<int>* lineEnds = nullptr) const;
  void countLines();
  int paragraphOf(int pos) const;
  int paragraphOfLine(int line) const;
  // The extents of a paragraph, measured now if they were not yet.
  const std::vector<int>& extentsOf(const std::u16string& text, const Paragraph& p) const;
  static int extentBefore(const std::vector<int>& extents, int rel) {
    return rel <= 0 ? 0 : extents[std::size_t(rel - 1)];
  }

  Metrics* metrics_ = nullptr;
  bool singleLine_ = true;
  bool wrap_ = false;
  int maxWidth_ = 0;
  std::vector<Paragraph> paragraphs_;
  std::vector<int> firstLine_;  // per paragraph, the index of its first line
  int lineTotal_ = 0;
};

}  // namespace platform
