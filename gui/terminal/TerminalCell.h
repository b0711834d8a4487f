// The cells and lines of the terminal's character screen: one 16-bit character and two attribute
// bytes per cell. Lines hold only the cells written or padded so far; the rest read as blanks.
#pragma once

#include <cstdint>

#include "runtime/Vector.h"

// Bits of TerminalCell::style.
namespace termstyle {
inline constexpr uint8_t renditionMask = 0x03;  // 0 plain, 1 bold, 2 underline
inline constexpr uint8_t plain = 0;
inline constexpr uint8_t bold = 1;
inline constexpr uint8_t underline = 2;
inline constexpr uint8_t bright = 0x04;
inline constexpr uint8_t reverse = 0x08;
inline constexpr unsigned foregroundShift = 4;  // bits 4-7: foreground colour 0-7
}  // namespace termstyle

// Background colour 15 in TerminalCell::colours is the window's own background.
inline constexpr uint8_t terminalDefaultBackground = 15;

struct TerminalAttributes {
  uint8_t style = 0;
  uint8_t colours = terminalDefaultBackground;

  uint8_t rendition() const { return style & termstyle::renditionMask; }
  uint8_t foreground() const { return uint8_t(style >> termstyle::foregroundShift); }
  uint8_t background() const { return colours & 0x0F; }
  bool isBright() const { return (style & termstyle::bright) != 0; }
  bool isReverse() const { return (style & termstyle::reverse) != 0; }
  bool operator==(TerminalAttributes const&) const = default;
};

struct TerminalCell {
  char16_t character = u' ';
  uint8_t style = 0;
  uint8_t colours = terminalDefaultBackground;

  static TerminalCell blank() { return TerminalCell(); }
  static TerminalCell of(char16_t c, TerminalAttributes a) { return TerminalCell{c, a.style, a.colours}; }
  TerminalAttributes attributes() const { return TerminalAttributes{style, colours}; }
  bool operator==(TerminalCell const&) const = default;
};

using TerminalLine = vector<TerminalCell>;
