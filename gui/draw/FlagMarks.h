// The small marks that tables draw in a row's flags cell. The object model makes its one-letter
// marks before any window exists, so common's FlagLetter keeps the letter, name and colour (and
// createFlagLetter makes it); the toolkit side is here: FlagLetterMark paints such a letter and
// tells its texts, FlagIcon is a mark drawn as an icon.
#pragma once

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "common/object/ToolkitFakes.h"
#include "gui/draw/DC.h"

class IFlagMark : public IBase {
 public:
  // Draws at the cell's top-left corner; the width used, 0 when the mark does not fit.
  virtual int paint(DC* dc, Rect const& cell) = 0;
  virtual string getName() const = 0;
  virtual Color getColor() const = 0;
  // The mark's tooltip text.
  virtual string getText() const = 0;
  virtual Icon* getImage() const = 0;
};

// A one-letter mark (letter 0 is none). The caller sets the text colour from getColor first.
class FlagLetterMark : public RefCountedAs<IFlagMark> {
 public:
  explicit FlagLetterMark(FlagLetter* letter) : letter_(letter) {}
  // The letter when the cell is at least its width.
  int paint(DC* dc, Rect const& cell) override;
  string getName() const override { return letter_ ? letter_->text() : string(); }
  Color getColor() const override { return Color::fromColorRef(letter_ ? letter_->color() : 0); }
  // The letter, then " - " and the name when there is one; empty without a letter.
  string getText() const override;
  Icon* getImage() const override { return nullptr; }
  FlagLetter* getLetter() const { return letter_; }

 private:
  ref_ptr<FlagLetter> letter_;
};

class FlagIcon : public RefCountedAs<IFlagMark> {
 public:
  FlagIcon(Icon* image, int width, string const& name) : image_(image), width_(width), name_(name) {}
  // The icon in its own size; 0 when the cell is narrower than the mark's width.
  int paint(DC* dc, Rect const& cell) override;
  string getName() const override { return name_; }
  Color getColor() const override { return Color(); }
  string getText() const override { return name_; }
  Icon* getImage() const override { return image_; }

 private:
  ref_ptr<Icon> image_;
  int width_;
  string name_;
};

// New marks, count 0.
[[nodiscard]] FlagLetterMark* createFlagLetterMark(FlagLetter* letter);
[[nodiscard]] FlagIcon* createFlagIcon(Icon* image, int width, string const& name);
