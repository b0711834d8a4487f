// Pixel-for-pixel comparison of two PNG files, as the samplers check their pictures against
// golden copies.
#pragma once

#include <string>

namespace sampler {

// True when both files read and have the same size and colour channels (alpha is not compared);
// otherwise false, with `why` naming the unreadable file, the sizes or the first differing pixel.
[[nodiscard]] bool samePixels(const std::string& a, const std::string& b, std::string* why);

}  // namespace sampler
