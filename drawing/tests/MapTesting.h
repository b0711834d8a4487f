// Shared pieces of the map tests: an owner for drawables without a server (zoom, map and
// configuration objects, DejaVu fonts, local picture files, a node index, counted repaints) and
// helpers that read a cairo path back as points.
#pragma once

#include <cairo.h>

#include <map>
#include <string>
#include <vector>

#include "DrawingTesting.h"
#include "drawing/CachedImage.h"
#include "drawing/map/MapDependencyDrawable.h"
#include "drawing/map/MapLinkDrawable.h"
#include "drawing/map/MapNodeDrawable.h"
#include "drawing/map/MapOwner.h"

namespace map_testing {

class TestOwner final : public MapOwner {
 public:
  TestOwner() {
    config = new ConfigFields;
    mapObj = new NetworkMap;
    fonts = new FontManager(drawing_testing::samplerFontFiles());
    images = new ImageCache;
  }
  uint32_t zoom() const override { return zoomValue; }
  ConfigFields const* mapConfig() override { return config; }
  NetworkMap const* mapObject() override { return mapObj; }
  FontManager* mapFonts() override { return withFonts ? fonts.get() : nullptr; }
  ImageCache* mapImages() override { return images; }
  ref_ptr<IBase> requestFile(uint32_t fileId, function<void(string const&)> const& done) override {
    auto it = files.find(fileId);
    done(it == files.end() ? string() : string(it->second.c_str()));
    return nullptr;
  }
  MapNodeDrawable* nodeOfElement(uint32_t elementId) override {
    auto it = nodes.find(elementId);
    return it == nodes.end() ? nullptr : it->second.get();
  }
  void redrawBounds(Rect const&) override { ++redraws; }
  Point viewOrigin() const override { return Point{}; }

  // A node element of the type at (x, y), entered in the index under id.
  ref_ptr<MapNodeDrawable> node(uint32_t id, uint32_t itemType, uint32_t x, uint32_t y) {
    ref_ptr<NetworkMapElement> e = new NetworkMapElement;
    e->setId(id);
    e->type = 0;
    e->itemType = itemType;
    e->itemX = x;
    e->itemY = y;
    ref_ptr<MapNodeDrawable> n = new MapNodeDrawable(this, e);
    nodes[id] = n;
    return n;
  }
  ref_ptr<MapLinkDrawable> link(uint32_t id, uint32_t from, uint32_t to) {
    ref_ptr<NetworkMapElement> e = new NetworkMapElement;
    e->setId(id);
    e->type = 1;
    e->linkFrom = from;
    e->linkTo = to;
    ref_ptr<MapLinkDrawable> l = new MapLinkDrawable(this, e);
    l->findNodes();
    return l;
  }

  uint32_t zoomValue = 100;
  bool withFonts = true;
  ref_ptr<ConfigFields> config;
  ref_ptr<NetworkMap> mapObj;
  ref_ptr<FontManager> fonts;
  ref_ptr<ImageCache> images;
  std::map<uint32_t, std::string> files;
  std::map<uint32_t, ref_ptr<MapNodeDrawable>> nodes;
  int redraws = 0;
};

// The move and line points of a path ("M x y" / "L x y", rounded to 1/100), curves as "C" with
// their end point; "Z" for a close.
inline std::string pathPoints(cairo_path_t const* path) {
  std::string out;
  if (!path)
    return out;
  char buffer[64];
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    cairo_path_data_t const* d = &path->data[i];
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
      case CAIRO_PATH_LINE_TO:
        std::snprintf(buffer, sizeof buffer, "%s%c %g %g", out.empty() ? "" : " ",
                      d->header.type == CAIRO_PATH_MOVE_TO ? 'M' : 'L', std::round(d[1].point.x * 100) / 100,
                      std::round(d[1].point.y * 100) / 100);
        out += buffer;
        break;
      case CAIRO_PATH_CURVE_TO:
        out += out.empty() ? "C" : " C";
        break;
      case CAIRO_PATH_CLOSE_PATH:
        out += " Z";
        break;
    }
  }
  return out;
}

inline std::string rectText(Rect const& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

}  // namespace map_testing
