// Map drawables without a server: the three-level resolution of their looks, the outlines in
// integer arithmetic, link colour, width, dashes and zigzag, dependencies over a link graph, hit
// tests, labels and pictures from bad files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "MapTesting.h"
#include "drawing/Cairo.h"
#include "drawing/FontRecord.h"
#include "drawing/map/MapStyle.h"

using map_testing::pathPoints;
using map_testing::rectText;
using map_testing::TestOwner;

namespace {

// The outline of a shape for a box on a context of its own, as points.
std::string shapePoints(TestOwner& owner, uint32_t shape, int32_t w, int32_t h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(s);
  std::string out = "none";
  if (appendNodeShape(cr, &owner, shape, w, h)) {
    cairo_path_t* path = cairo_copy_path(cr);
    out = pathPoints(path);
    cairo_path_destroy(path);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return out;
}

Rect shapeExtents(TestOwner& owner, uint32_t shape, int32_t w, int32_t h) {
  cairo_t* cr = getScratchCairo();
  cairo_new_path(cr);
  if (!appendNodeShape(cr, &owner, shape, w, h))
    return Rect();
  cairo_path_t* path = map_style::takePath(cr);
  Rect r = map_style::fillExtents(path);
  cairo_path_destroy(path);
  return r;
}

// Renders the drawable alone on white at origin (0, 0); the caller destroys the surface.
cairo_surface_t* render(MapElementDrawable* d, int w, int h, bool selected = false) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = createCairo(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  d->prepare();
  d->draw(cr, Point{}, selected);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

uint32_t pixel(cairo_surface_t* s, int x, int y) {
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  return *reinterpret_cast<uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
}

// The server colour (0x00BBGGRR) of an RGB24 pixel.
uint32_t serverColor(uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

struct ColorCase {
  uint32_t itemType;
  uint32_t status;  // of the device or submap
  bool NetworkMapElement::*elementUse;
  uint32_t NetworkMapElement::*elementValue;
  bool NetworkMap::*mapUse;
  uint32_t NetworkMap::*mapValue;
  uint32_t ConfigFields::*configValue;
};

using E = NetworkMapElement;
using M = NetworkMap;
using C = ConfigFields;

TEST(MapDrawable, ResolvesTheFillColourInThreeLevels) {
  std::vector<ColorCase> const cases = {
      {0, 0, &E::itemUseUnknownColor, &E::itemUnknownColor, &M::useUnknownColor, &M::unknownColor,
       &C::mapUnknownColor},
      {0, 1, &E::itemUseUpColor, &E::itemUpColor, &M::useUpColor, &M::upColor, &C::mapUpColor},
      {0, 2, &E::itemUseDownPartialColor, &E::itemDownPartialColor, &M::useDownPartialColor,
       &M::downPartialColor, &C::mapDownPartialColor},
      {0, 3, &E::itemUseDownCompleteColor, &E::itemDownCompleteColor, &M::useDownCompleteColor,
       &M::downCompleteColor, &C::mapDownCompleteColor},
      {0, 4, &E::itemUseAckedColor, &E::itemAckedColor, &M::useAckedColor, &M::ackedColor, &C::mapAckedColor},
      {1, 0, &E::itemUseUpColor, &E::itemUpColor, &M::useNetworkColor, &M::networkColor, &C::mapNetworkColor},
      {2, 0, &E::itemUseUnknownColor, &E::itemUnknownColor, &M::useSubmapColor, &M::submapColor,
       &C::mapSubmapColor},
      {2, 1, &E::itemUseUpColor, &E::itemUpColor, &M::useSubmapUpColor, &M::submapUpColor,
       &C::mapSubmapUpColor},
      {2, 2, &E::itemUseDownPartialColor, &E::itemDownPartialColor, &M::useSubmapDownPartialColor,
       &M::submapDownPartialColor, &C::mapSubmapDownPartialColor},
      {2, 3, &E::itemUseDownCompleteColor, &E::itemDownCompleteColor, &M::useSubmapDownCompleteColor,
       &M::submapDownCompleteColor, &C::mapSubmapDownCompleteColor},
      {2, 4, &E::itemUseAckedColor, &E::itemAckedColor, &M::useSubmapAckedColor, &M::submapAckedColor,
       &C::mapSubmapAckedColor},
      {3, 0, &E::itemUseUpColor, &E::itemUpColor, &M::useStaticColor, &M::staticColor, &C::mapStaticColor},
  };
  for (ColorCase const& c : cases) {
    for (int level = 0; level < 3; ++level) {
      TestOwner owner;
      ref_ptr<MapNodeDrawable> n = owner.node(1, c.itemType, 10, 10);
      if (c.itemType == item_type::device) {
        n->device = new Device;
        n->device->status = c.status;
      }
      if (c.itemType == item_type::submap) {
        n->submap = new NetworkMap;
        n->submap->status = c.status;
      }
      NetworkMapElement* e = n->element();
      e->*c.elementValue = 0x0000A1;
      owner.mapObj->*c.mapValue = 0x0000B2;
      owner.config->*c.configValue = 0x0000C3;
      e->*c.elementUse = level == 0;
      // The map's flag is on at the first level too: the element's wins.
      owner.mapObj->*c.mapUse = level <= 1;
      uint32_t const expected[3] = {0xA1, 0xB2, 0xC3};
      EXPECT_EQ(n->getFillColor(), expected[level])
          << "type " << c.itemType << " status " << c.status << " level " << level;
    }
  }
  // No device, no submap object, or a status outside 0 to 4: -1, white once masked.
  TestOwner owner;
  EXPECT_EQ(owner.node(1, item_type::device, 0, 0)->getFillColor(), 0xFFFFFFFFu);
  EXPECT_EQ(owner.node(2, item_type::submap, 0, 0)->getFillColor(), 0xFFFFFFFFu);
  ref_ptr<MapNodeDrawable> odd = owner.node(3, item_type::device, 0, 0);
  odd->device = new Device;
  odd->device->status = 9;
  EXPECT_EQ(odd->getFillColor(), 0xFFFFFFFFu);
  EXPECT_EQ(owner.node(4, 7, 0, 0)->getFillColor(), 0xFFFFFFFFu);
}

TEST(MapDrawable, ResolvesShapeFontImageAndScale) {
  struct Row {
    uint32_t itemType;
    bool M::*useShape;
    uint32_t M::*shape;
    uint32_t C::*configShape;
    bool M::*useFont;
    vector<uint8_t> M::*font;
    vector<uint8_t> C::*configFont;
  };
  std::vector<Row> const rows = {
      {0, &M::useDeviceShape, &M::deviceShape, &C::mapDeviceShape, &M::useDeviceFont, &M::deviceFont,
       &C::mapDeviceFont},
      {1, &M::useNetworkShape, &M::networkShape, &C::mapNetworkShape, &M::useNetworkFont, &M::networkFont,
       &C::mapNetworkFont},
      {2, &M::useSubmapShape, &M::submapShape, &C::mapSubmapShape, &M::useSubmapFont, &M::submapFont,
       &C::mapSubmapFont},
      {3, &M::useStaticShape, &M::staticShape, &C::mapStaticShape, &M::useStaticFont, &M::staticFont,
       &C::mapStaticFont},
  };
  for (Row const& r : rows) {
    for (int level = 0; level < 3; ++level) {
      TestOwner owner;
      owner.zoomValue = 200;
      ref_ptr<MapNodeDrawable> n = owner.node(1, r.itemType, 0, 0);
      NetworkMapElement* e = n->element();
      e->itemUseShape = e->itemUseFont = level == 0;
      e->itemShape = 5;
      e->itemFont = FontRecord::make(-11, 400, false, "DejaVu Sans");
      owner.mapObj->*r.useShape = owner.mapObj->*r.useFont = level <= 1;
      owner.mapObj->*r.shape = 6;
      owner.mapObj->*r.font = FontRecord::make(13, 700, false, "DejaVu Sans");
      owner.config->*r.configShape = 7;
      owner.config->*r.configFont = FontRecord::make(-15, 400, true, "DejaVu Sans");
      uint32_t const shapes[3] = {5, 6, 7};
      EXPECT_EQ(n->getShape(), shapes[level]) << r.itemType << " " << level;
      // The record's absolute height at the zoom, through the face the record names.
      vector<uint8_t> const records[3] = {e->itemFont, owner.mapObj->*r.font, owner.config->*r.configFont};
      double const sizes[3] = {22, 26, 30};
      ref_ptr<ScaledFont> font = n->getFont();
      EXPECT_EQ(font.get(),
                owner.fonts->getScaledFont(owner.fonts->getFontFace(records[level]), sizes[level]).get())
          << r.itemType << " " << level;
    }
  }
  TestOwner owner;
  owner.zoomValue = 200;
  EXPECT_EQ(owner.node(1, 9, 0, 0)->getShape(), 0u);
  EXPECT_FALSE(owner.node(2, 9, 0, 0)->getFont());
  // Link fonts: element, map, configuration.
  ref_ptr<MapLinkDrawable> l = owner.link(10, 1, 2);
  owner.config->mapLinkFont = FontRecord::make(-9, 400, false, "DejaVu Sans");
  EXPECT_EQ(l->getFont().get(),
            owner.fonts->getScaledFont(owner.fonts->getFontFace(owner.config->mapLinkFont), 18).get());
  owner.mapObj->useLinkFont = true;
  owner.mapObj->linkFont = FontRecord::make(-10, 400, false, "DejaVu Sans");
  EXPECT_EQ(l->getFont().get(),
            owner.fonts->getScaledFont(owner.fonts->getFontFace(owner.mapObj->linkFont), 20).get());

  // Image and scale: the element's, else the device type's, else none / 100; both at the zoom.
  ref_ptr<MapNodeDrawable> d = owner.node(3, item_type::device, 0, 0);
  EXPECT_EQ(d->getImageId(), 0xFFFFFFFFu);
  EXPECT_EQ(d->getScale(), 200u);
  d->deviceType = new DeviceType;
  d->deviceType->imageID = 77;
  d->deviceType->imageScale = 150;
  EXPECT_EQ(d->getImageId(), 77u);
  EXPECT_EQ(d->getScale(), 300u);
  d->element()->itemUseImage = d->element()->itemUseImageScale = true;
  d->element()->itemImage = 78;
  d->element()->itemImageScale = 50;
  EXPECT_EQ(d->getImageId(), 78u);
  EXPECT_EQ(d->getScale(), 100u);
  ref_ptr<MapNodeDrawable> net = owner.node(4, item_type::network, 0, 0);
  EXPECT_EQ(net->getImageId(), 0xFFFFFFFFu);
  EXPECT_EQ(net->getScale(), 200u);
  EXPECT_EQ(l->getImageId(), 0xFFFFFFFFu);
  EXPECT_EQ(l->getScale(), 200u);
}

TEST(MapDrawable, OutlinesOfTheEightShapes) {
  TestOwner owner;
  // Points of the polygons for a 10 by 10 box at zoom 100 (cairo starts a new sub-path at the
  // first point after a close).
  EXPECT_EQ(shapePoints(owner, 1, 10, 10), "M -18 0 L 0 -18 L 18 0 L 0 18 Z M -18 0");
  EXPECT_EQ(shapePoints(owner, 4, 10, 10), "M -13 0 L -9 -13 L 9 -13 L 13 0 L 9 13 L -9 13 Z M -13 0");
  EXPECT_EQ(shapePoints(owner, 5, 10, 10), "M -13 -9 L 0 -13 L 13 -9 L 13 9 L 0 13 L -13 9 Z M -13 -9");
  EXPECT_EQ(shapePoints(owner, 6, 10, 10), "M -19.29 15 L 0 -15 L 19.29 15 Z M -19.29 15");
  EXPECT_EQ(shapePoints(owner, 7, 10, 10), "M -19.29 -15 L 0 15 L 19.29 -15 Z M -19.29 -15");
  // Halves truncate toward zero: an odd box at zoom 10 (scale(4) = 1 ... never 0).
  owner.zoomValue = 10;
  // d = scale(4) + 11 / 2 = 1 + 5 = 6, e = scale(8) = 1; -d/2 - d = -9; -h/2 - e = -3 - 1.
  EXPECT_EQ(shapePoints(owner, 4, 11, 7), "M -9 0 L -6 -4 L 6 -4 L 9 0 L 6 4 L -6 4 Z M -9 0");
  owner.zoomValue = 100;
  EXPECT_EQ(shapePoints(owner, 8, 10, 10), "none");
  EXPECT_EQ(shapePoints(owner, 0xFFFFFFFFu, 10, 10), "none");
  // Rounded rectangle: half sizes 5 + 7 and 5 + 5; circle of radius 10 x 5 / 8 = 6; both grown
  // by 1.
  EXPECT_EQ(rectText(shapeExtents(owner, 0, 10, 10)), "-13 -11 13 11");
  EXPECT_EQ(rectText(shapeExtents(owner, 2, 10, 10)), "-7 -7 7 7");
  // The cloud of a 10 by 40 box: a = 5 widened to 2.5 c = 50; side arcs of radius 20 around
  // x = +-60, the middle arcs of radius 50 / 1.45 around y = +-6.
  double r = 50 / 1.45;
  Rect cloud = shapeExtents(owner, 3, 10, 40);
  EXPECT_EQ(rectText(cloud), "-81 " + std::to_string(int(std::floor(6 - r)) - 1) + " 81 " +
                                 std::to_string(int(std::ceil(r - 6)) + 1));
  // A flat box: c widened to a / 2.5.
  Rect flat = shapeExtents(owner, 3, 100, 10);
  EXPECT_EQ(flat.left, -(50 + 10 + 20) - 1);
}

TEST(MapDrawable, LinkColourWidthDashAndZigzag) {
  struct MixCase {
    uint32_t usage;
    uint32_t expected;
  };
  // Base 0x102030 toward full 0xF0E0D0 per channel: 0x30 + (0xD0 - 0x30) x p / 100, ...
  std::vector<MixCase> const mixes = {{0, 0x102030}, {50, 0x808080}, {100, 0xF0E0D0}, {250, 0xF0E0D0}};
  for (MixCase const& m : mixes) {
    TestOwner owner;
    ref_ptr<MapLinkDrawable> l = owner.link(1, 2, 3);
    owner.config->mapLinkColor = 0x102030;
    owner.config->mapLinkFullColor = 0xF0E0D0;
    l->element()->linkUsage = m.usage;
    EXPECT_EQ(l->lineColor(), m.expected) << m.usage;
  }
  EXPECT_EQ(map_style::mix(0x000000, 0xFFFFFF, 0xFFFFFFFFu), 0xFFFFFFu);
  EXPECT_EQ(map_style::lighten(0x000000), 0x808080u);
  EXPECT_EQ(map_style::lighten(0x0000FF), 0x8080FFu);

  struct WidthCase {
    bool useWidth;
    uint32_t width;
    bool hasType;
    uint32_t typeThickness;
    uint32_t zoom;
    double expected;
  };
  std::vector<WidthCase> const widths = {
      {true, 3, true, 7, 100, 3},   {false, 3, true, 7, 100, 7},  {false, 3, false, 7, 100, 4},
      {true, 3, false, 0, 50, 1.5}, {false, 3, true, 7, 200, 14},
  };
  for (WidthCase const& w : widths) {
    TestOwner owner;
    owner.zoomValue = w.zoom;
    ref_ptr<MapLinkDrawable> l = owner.link(1, 2, 3);
    l->element()->linkUseWidth = w.useWidth;
    l->element()->linkWidth = w.width;
    if (w.hasType) {
      l->linkType = new LinkType;
      l->linkType->thickness = w.typeThickness;
    }
    EXPECT_DOUBLE_EQ(l->thickness(), w.expected);
  }
  double dashes[2] = {0, 0};
  EXPECT_EQ(linkDashes(link_style::solid, 2, dashes), 0u);
  EXPECT_EQ(linkDashes(link_style::zigzag, 2, dashes), 0u);
  ASSERT_EQ(linkDashes(link_style::dashed, 2, dashes), 1u);
  EXPECT_EQ(dashes[0], 8);
  ASSERT_EQ(linkDashes(link_style::dotted, 2, dashes), 2u);
  EXPECT_EQ(dashes[0], 0.01);
  EXPECT_EQ(dashes[1], 4);

  // Zigzag: the fourth point is the end whatever the direction; dx = 0 counts as 1e-6 and a
  // link to the left turns by pi.
  struct ZigCase {
    double dx, dy;
  };
  for (ZigCase z :
       {ZigCase{0, 100}, ZigCase{0, -100}, ZigCase{-100, 0}, ZigCase{-60, -80}, ZigCase{60, 80}}) {
    cairo_t* cr = getScratchCairo();
    cairo_new_path(cr);
    appendZigzag(cr, 10, 20, z.dx, z.dy, 2);
    cairo_path_t* p = cairo_copy_path(cr);
    cairo_new_path(cr);
    // M, L, L, L(end), L, L, Z, M: each move or line two entries.
    ASSERT_GE(p->num_data, 12);
    EXPECT_NEAR(p->data[1].point.x, 10, 1e-9);
    EXPECT_NEAR(p->data[7].point.x, 10 + z.dx, 1e-3) << z.dx << " " << z.dy;
    EXPECT_NEAR(p->data[7].point.y, 20 + z.dy, 1e-3) << z.dx << " " << z.dy;
    // The second point, (0.65 L - 3f, 0.1 L - f) turned by the link's angle.
    double L = std::hypot(z.dx, z.dy), f = 4;
    double angle = std::atan2(z.dy, z.dx);
    double px = 0.65 * L - 3 * f, py = 0.1 * L - f;
    EXPECT_NEAR(p->data[3].point.x, 10 + px * std::cos(angle) - py * std::sin(angle), 1e-3);
    EXPECT_NEAR(p->data[3].point.y, 20 + px * std::sin(angle) + py * std::cos(angle), 1e-3);
    cairo_path_destroy(p);
  }
}

TEST(MapDrawable, GeometryAndHitTestsPerKind) {
  TestOwner owner;
  ref_ptr<MapNodeDrawable> a = owner.node(1, item_type::device, 100, 100);
  ref_ptr<MapNodeDrawable> b = owner.node(2, item_type::device, 300, 100);
  ref_ptr<MapNodeDrawable> odd = owner.node(3, item_type::device, 500, 500);
  odd->element()->itemUseShape = true;
  odd->element()->itemShape = 8;
  ref_ptr<MapLinkDrawable> l = owner.link(10, 1, 2);
  for (MapElementDrawable* d : {static_cast<MapElementDrawable*>(a), static_cast<MapElementDrawable*>(b),
                                static_cast<MapElementDrawable*>(odd), static_cast<MapElementDrawable*>(l)})
    d->prepare();
  // The node: a rounded rectangle of half sizes 12 and 10 around (100, 100).
  EXPECT_EQ(rectText(a->bounds()), "87 89 113 111");
  EXPECT_TRUE(a->hitTest(Point{100, 100}));
  EXPECT_TRUE(a->hitTest(Point{110, 107}));
  EXPECT_FALSE(a->hitTest(Point{114, 100}));
  // Shape 8: no outline, no bounds, never hit.
  EXPECT_FALSE(odd->outline());
  EXPECT_FALSE(odd->hitTest(Point{500, 500}));
  // The link: its band of width 4 + 6 around the segment from (100, 100) to (300, 100).
  EXPECT_EQ(l->start().x, 100);
  EXPECT_EQ(l->end().x, 300);
  EXPECT_TRUE(l->hitTest(Point{200, 100}));
  EXPECT_TRUE(l->hitTest(Point{200, 104}));
  EXPECT_FALSE(l->hitTest(Point{200, 107}));
  // A horizontal link counts a height difference of 1: the band leans by 5 / 200 at each end.
  EXPECT_EQ(l->bounds().left, 98);
  EXPECT_EQ(l->bounds().right, 302);
  // When an end node moves the link follows at its next prepare.
  b->setPosition(Point{300, 300});
  l->prepare();
  EXPECT_TRUE(l->hitTest(Point{200, 200}));
  EXPECT_FALSE(l->hitTest(Point{200, 100}));

  // A zero-length link still has a band to hit.
  ref_ptr<MapNodeDrawable> c = owner.node(4, item_type::device, 50, 50);
  ref_ptr<MapLinkDrawable> self = owner.link(11, 4, 4);
  c->prepare();
  self->prepare();
  ASSERT_TRUE(self->outline());
  EXPECT_TRUE(self->hitTest(Point{50, 50}));
  EXPECT_FALSE(self->hitTest(Point{60, 60}));

  // A link whose ends are not on the map has no geometry.
  ref_ptr<MapLinkDrawable> loose = owner.link(12, 1, 99);
  loose->prepare();
  EXPECT_FALSE(loose->outline());
  EXPECT_FALSE(loose->hitTest(Point{100, 100}));

  // A straight dependency from p (parent) to q (dependent), width 4: shortened by scale(60) at
  // both ends (160 to 340), a band of half width 3, the arrow at the dependent's end with its
  // tip 16 past B' and its base 16 before it, 8 to each side.
  owner.config->mapDepStyle = 0;
  owner.config->mapDepThickness = 4;
  ref_ptr<MapNodeDrawable> p = owner.node(20, item_type::device, 100, 500);
  ref_ptr<MapNodeDrawable> q = owner.node(21, item_type::device, 400, 500);
  ref_ptr<MapDependencyDrawable> dep = new MapDependencyDrawable(&owner, p, q);
  dep->prepare();
  ASSERT_TRUE(dep->outline());
  struct Probe {
    int x, y;
    bool hit;
  };
  for (Probe pr :
       {Probe{250, 502, true}, Probe{250, 504, false}, Probe{130, 500, false}, Probe{165, 500, true},
        Probe{330, 505, true}, Probe{352, 500, true}, Probe{360, 500, false}, Probe{320, 505, false}})
    EXPECT_EQ(dep->hitTest(Point{pr.x, pr.y}), pr.hit) << pr.x << " " << pr.y;
  // The bounds hold the band too, which leans a little past B' (a height difference of 0 counts
  // as 1).
  EXPECT_EQ(rectText(dep->bounds()), "158 491 357 509");
  EXPECT_EQ(p->dependencies().size(), 1u);
  EXPECT_EQ(q->dependencies().size(), 1u);
  dep->detach();
  EXPECT_EQ(p->dependencies().size(), 0u);
}

TEST(MapDrawable, CurvedDependenciesFollowTheLinkGraph) {
  // a - b - c - d over links, e alone: from d the way to a leads through c, from a to d through
  // b; e reaches nobody.
  TestOwner owner;
  ref_ptr<MapNodeDrawable> a = owner.node(1, 0, 100, 100), b = owner.node(2, 0, 200, 100),
                           c = owner.node(3, 0, 300, 100), d = owner.node(4, 0, 400, 100),
                           e = owner.node(5, 0, 100, 400);
  ref_ptr<MapLinkDrawable> ab = owner.link(11, 1, 2), bc = owner.link(12, 2, 3), cd = owner.link(13, 3, 4);
  // A cycle back from c to a must not keep the search going for ever.
  ref_ptr<MapLinkDrawable> ca = owner.link(14, 3, 1);
  EXPECT_EQ(neighbourToward(d, a), c.get());
  // From b the first neighbour (a, over the link a - b) reaches d through c.
  EXPECT_EQ(neighbourToward(b, d), a.get());
  EXPECT_EQ(neighbourToward(e, a), nullptr);
  EXPECT_EQ(neighbourToward(a, e), nullptr);
  // Every mark is cleared afterwards.
  for (MapNodeDrawable* n : {a.get(), b.get(), c.get(), d.get(), e.get()})
    EXPECT_FALSE(n->visited);
  // The curve from a to d starts toward the neighbour found (its control points are nodes).
  owner.config->mapDepStyle = 1;
  for (MapElementDrawable* x : {static_cast<MapElementDrawable*>(a), static_cast<MapElementDrawable*>(d)})
    x->prepare();
  ref_ptr<MapDependencyDrawable> curve = new MapDependencyDrawable(&owner, a, d);
  curve->prepare();
  ASSERT_TRUE(curve->line());
  std::string points = pathPoints(curve->line());
  // B' = scale(60) from d toward its control point c (300, 100): (340, 100).
  EXPECT_EQ(points.substr(0, 12), "M 340 100 C") << points;
  // With no way between them the control points are the nodes themselves.
  ref_ptr<MapDependencyDrawable> straight = new MapDependencyDrawable(&owner, e, a);
  e->prepare();
  straight->prepare();
  EXPECT_EQ(pathPoints(straight->line()).substr(0, 10), "M 100 160 ") << pathPoints(straight->line());
}

TEST(MapDrawable, DependencyBoundsHoldAllTheHitTestAccepts) {
  // The drawer tests a point against the bounds before the hit test: whatever the hit test
  // accepts must lie inside them, for curved arrows (whose band reaches past the stroke) as for
  // straight ones, level, leaning and upright.
  struct Case {
    char const* what;
    int style;
    Point parent, child, via1, via2;
  };
  Case const cases[] = {
      {"level curve", 1, {100, 100}, {400, 100}, {200, 100}, {300, 100}},
      {"nearly level curve", 1, {100, 100}, {400, 104}, {200, 101}, {300, 103}},
      {"leaning curve", 1, {100, 100}, {400, 300}, {150, 200}, {300, 150}},
      {"upright curve", 1, {100, 100}, {100, 400}, {100, 200}, {100, 300}},
      {"level line", 0, {100, 100}, {400, 100}, {200, 100}, {300, 100}},
  };
  for (Case const& c : cases) {
    TestOwner owner;
    owner.config->mapDepStyle = c.style;
    owner.config->mapDepThickness = 4;
    ref_ptr<MapNodeDrawable> a = owner.node(1, 0, uint32_t(c.parent.x), uint32_t(c.parent.y));
    ref_ptr<MapNodeDrawable> b = owner.node(2, 0, uint32_t(c.via1.x), uint32_t(c.via1.y));
    ref_ptr<MapNodeDrawable> m = owner.node(3, 0, uint32_t(c.via2.x), uint32_t(c.via2.y));
    ref_ptr<MapNodeDrawable> d = owner.node(4, 0, uint32_t(c.child.x), uint32_t(c.child.y));
    ref_ptr<MapLinkDrawable> ab = owner.link(11, 1, 2), bm = owner.link(12, 2, 3), md = owner.link(13, 3, 4);
    for (MapNodeDrawable* n : {a.get(), b.get(), m.get(), d.get()})
      n->prepare();
    ref_ptr<MapDependencyDrawable> dep = new MapDependencyDrawable(&owner, a, d);
    dep->prepare();
    ASSERT_TRUE(dep->outline()) << c.what;
    Rect const box = dep->bounds();
    int hits = 0;
    for (int y = box.top - 20; y < box.bottom + 20; ++y) {
      for (int x = box.left - 20; x < box.right + 20; ++x) {
        if (!dep->hitTest(Point{x, y}))
          continue;
        ++hits;
        ASSERT_TRUE(box.contains(Point{x, y}))
            << c.what << ": " << x << " " << y << " outside " << rectText(box);
      }
    }
    EXPECT_GT(hits, 0) << c.what;
  }
  // A click 5 pixels beside the middle of a level curve of width 4 (band +-6) finds it.
  TestOwner owner;
  owner.config->mapDepStyle = 1;
  owner.config->mapDepThickness = 4;
  ref_ptr<MapNodeDrawable> a = owner.node(1, 0, 100, 100), b = owner.node(2, 0, 200, 100),
                           m = owner.node(3, 0, 300, 100), d = owner.node(4, 0, 400, 100);
  ref_ptr<MapLinkDrawable> ab = owner.link(11, 1, 2), bm = owner.link(12, 2, 3), md = owner.link(13, 3, 4);
  for (MapNodeDrawable* n : {a.get(), b.get(), m.get(), d.get()})
    n->prepare();
  ref_ptr<MapDependencyDrawable> dep = new MapDependencyDrawable(&owner, a, d);
  dep->prepare();
  EXPECT_TRUE(dep->hitTest(Point{250, 105}));
  EXPECT_TRUE(dep->bounds().contains(Point{250, 105})) << rectText(dep->bounds());
}

TEST(MapDrawable, LabelsPicturesAndBadInput) {
  drawing_testing::ScratchDir scratch;
  TestOwner owner;
  owner.config->mapDeviceFont = FontRecord::make(-12, 400, false, "DejaVu Sans");
  ref_ptr<MapNodeDrawable> n = owner.node(1, item_type::device, 100, 100);
  // An empty label, and one of CR LF only, measure 1 by 1.
  n->prepare();
  EXPECT_EQ(n->labelSize().x, 1);
  EXPECT_EQ(n->labelSize().y, 1);
  n->element()->label = "\r\n";
  n->reset();
  n->prepare();
  EXPECT_EQ(n->labelText(), "");
  EXPECT_EQ(n->labelSize().x, 1);
  // Two lines: the widest line and twice the font's height; the box grows with it.
  n->element()->label = "gateway\r\nup\r\n";
  int before = owner.redraws;
  n->updateLabel();
  EXPECT_EQ(n->labelText(), "gateway\r\nup");
  EXPECT_EQ(n->labelSize().y, int(2 * n->labelFont()->getHeight()));
  EXPECT_EQ(n->labelSize().x, int(n->labelFont()->getTextWidth("gateway")));
  EXPECT_GT(owner.redraws, before);
  EXPECT_EQ(n->bounds().width(), n->labelSize().x / 2 * 2 + 14 + 2);
  // Ill-formed UTF-8 never reaches the font engine.
  n->element()->label = "a\xC3";
  n->reset();
  n->prepare();
  EXPECT_EQ(n->labelText(), "a\xEF\xBF\xBD");

  // Short and height-0 font records give no font; the node is still drawn.
  for (vector<uint8_t> const& record :
       {vector<uint8_t>{}, vector<uint8_t>{1, 2, 3}, FontRecord::make(0, 400, false, "")}) {
    owner.config->mapDeviceFont = record;
    n->element()->label = "x";
    n->reset();
    n->prepare();
    EXPECT_FALSE(n->labelFont());
    EXPECT_TRUE(n->outline());
  }

  // A label under 4 pixels high is not drawn: only the fill colour shows.
  owner.config->mapGradients = false;
  owner.config->mapDeviceFont = FontRecord::make(-2, 400, false, "DejaVu Sans");
  n->device = new Device;
  n->device->status = 1;
  owner.config->mapUpColor = 0x00FF00;
  n->element()->label = "WWWWWWWW";
  n->reset();
  cairo_surface_t* s = render(n, 200, 200);
  ASSERT_LT(n->labelSize().y, 4);
  int others = 0;
  for (int x = 90; x < 110; ++x) {
    for (int y = 95; y < 105; ++y)
      others += serverColor(pixel(s, x, y)) != 0x7FFF7Fu;
  }
  EXPECT_EQ(others, 0);
  cairo_surface_destroy(s);
  // Without gradients: the mix of the colour and white at 50 %, with the selection tint when
  // selected.
  owner.config->mapDeviceFont = FontRecord::make(-12, 400, false, "DejaVu Sans");
  n->element()->label = "";
  n->reset();
  s = render(n, 200, 200, true);
  EXPECT_EQ(serverColor(pixel(s, 100, 100)), map_style::mix(0x00FF00, 0xC04040, 50));
  cairo_surface_destroy(s);

  // Pictures: a small PNG drawn at its size x scale / 100; a header claiming 100000 x 10 and a
  // truncated file are refused by the drawing base (no picture, no crash); a huge scale is capped.
  std::string png = scratch / "small.png";
  cairo_surface_t* small = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 20, 10);
  ASSERT_EQ(cairo_surface_write_to_png(small, png.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(small);
  auto made = drawing_testing::runCommand(
      "python3 -c \"import struct,zlib,sys; "
      "h=struct.pack('>IIBBBBB',100000,10,8,2,0,0,0); "
      "c=lambda t,d: struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)); "
      "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',h)); "
      "d=open(sys.argv[3],'rb').read(); open(sys.argv[2],'wb').write(d[:len(d)//2])\" " +
      (scratch / "wide.png") + " " + (scratch / "cut.png") + " " + png);
  ASSERT_EQ(made.status, 0) << made.output;
  owner.files[5] = png;
  owner.files[6] = scratch / "wide.png";
  owner.files[7] = scratch / "cut.png";
  n->element()->itemUseImage = n->element()->itemUseImageScale = true;
  struct ImageCase {
    uint32_t file;
    uint32_t scale;
    int width, height;
  };
  for (ImageCase c : {ImageCase{5, 200, 40, 20}, ImageCase{6, 100, 0, 0}, ImageCase{7, 100, 0, 0},
                      ImageCase{5, 0xFFFFFFFFu, 32768, 32768}, ImageCase{99, 100, 0, 0}}) {
    n->element()->itemImage = c.file;
    n->element()->itemImageScale = c.scale;
    n->reset();
    settlePictures();
    EXPECT_EQ(n->imageSize().x, c.width) << c.file << " " << c.scale;
    EXPECT_EQ(n->imageSize().y, c.height) << c.file << " " << c.scale;
  }
  n->element()->itemImage = 5;
  n->element()->itemImageScale = 200;
  n->reset();
  settlePictures();
  // The first painting asks the picture helper for the picture at its size; the next shows it.
  cairo_surface_destroy(render(n, 200, 200));
  settlePictures();
  s = render(n, 200, 200);
  // The picture (black) sits at the top of the box, over the 1-pixel label.
  EXPECT_EQ(pixel(s, 100, 95), 0u);
  cairo_surface_destroy(s);

  // Coordinates up to 2^32 - 1 are drawn at the largest coordinate, not wrapped.
  ref_ptr<MapNodeDrawable> far = owner.node(9, item_type::network, 0xFFFFFFFFu, 0xFFFFFFFFu);
  far->prepare();
  EXPECT_EQ(far->position().x, MapNodeDrawable::maxCoordinate);
  EXPECT_GT(far->bounds().right, far->bounds().left);
}

}  // namespace
