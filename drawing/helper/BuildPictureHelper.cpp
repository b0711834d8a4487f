// Compiled into the programs run from the build (test programs, the sampler, the benchmarks) and
// never into zorv: they lie elsewhere in the build than zorv and its helper, so they name the
// build's helper (zorv_build_picture_helper in cmake/Zorv.cmake) before their first picture.
#include "drawing/PictureProcess.h"

namespace {

[[maybe_unused]] bool const buildPictureHelperNamed =
    (useBuildPictureHelper(ZORV_BUILD_PICTURE_HELPER), true);

}  // namespace
