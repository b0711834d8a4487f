// ImageChoiceEnum: a fixed choice list whose entries carry a small image (a status, a shape, a
// file type), for filter selectors, columns and choice fields; and the three shared lists of the
// device status, the service status and the map shapes.
#pragma once

#include <cstdint>

#include "base/RefPtr.h"
#include "common/object/IEnum.h"
#include "gui/draw/Bitmap.h"
#include "gui/draw/Icon.h"
#include "runtime/Vector.h"

struct ImageChoice {
  uint32_t id;
  char const* name;
  uint32_t bitmap;  // 0: no image
};

// One entry: its id and name, the bitmap and the resource cache's image of the same resource.
class ImageChoiceEntry final : public BaseObject {
 public:
  ImageChoiceEntry(uint32_t id, string const& name, uint32_t bitmapId);
  uintptr_t getIcon() const override;
  Bitmap* bitmap() const { return bitmap_; }
  uint32_t bitmapId() const { return bitmapId_; }

 private:
  uint32_t bitmapId_;
  ref_ptr<Bitmap> bitmap_;
  Icon* image_ = nullptr;
};

class ImageChoiceEnum final : public IEnum {
 public:
  // The entries in the given order; an id of -1 is named "all".
  explicit ImageChoiceEnum(vector<ImageChoice> const& choices);
  // The names indexed by id (null-ended) and the (id, bitmap) pairs ending with bitmap 0, which
  // give the entries and their order.
  ImageChoiceEnum(char const* const* names, ImageChoice const* pairs);

  BaseObject* find(uint32_t id) override;
  BaseObject* next(BaseObject* entry) override;
  IBase* subscribe(EnumCallback) override { return nullptr; }

 private:
  void add(uint32_t id, char const* name, uint32_t bitmap);
  vector<ref_ptr<ImageChoiceEntry>> entries_;
};

// The shared lists, made on first use and kept for the run.
IEnum* getDeviceStatusChoices();
IEnum* getServiceStatusChoices();
IEnum* getShapeChoices();
