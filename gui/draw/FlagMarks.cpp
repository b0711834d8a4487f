// The letter and icon marks.
#include "gui/draw/FlagMarks.h"

int FlagLetterMark::paint(DC* dc, Rect const& cell) {
  if (!dc || !letter_ || !letter_->letter())
    return 0;
  // Measured before drawing, so a letter too wide leaves the cell untouched: 7 pixels in a 6 pixel
  // cell answer 0.
  int width = dc->getCharWidth(letter_->letter());
  if (cell.width() < width)
    return 0;
  if (!dc->textOut(cell.left, cell.top, string(1u, letter_->letter())))
    return 0;
  return width;
}

string FlagLetterMark::getText() const {
  if (!letter_ || !letter_->letter())
    return string();
  // Letter 'A' with the text "Away" gives "A - Away"; with an empty text it is just "A".
  string text(1u, letter_->letter());
  if (!letter_->text().empty()) {
    text += " - ";
    text += letter_->text();
  }
  return text;
}

int FlagIcon::paint(DC* dc, Rect const& cell) {
  if (!dc || cell.width() < width_)
    return 0;
  dc->drawIcon(cell.left, cell.top, image_, 0);
  // The width is the one given at creation, not measured from the image.
  return width_;
}

FlagLetterMark* createFlagLetterMark(FlagLetter* letter) {
  return new FlagLetterMark(letter);
}

FlagIcon* createFlagIcon(Icon* image, int width, string const& name) {
  return new FlagIcon(image, width, name);
}
