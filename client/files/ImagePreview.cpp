// The image preview's request, fitting and painting.
#include "client/files/ImagePreview.h"

#include <cairo.h>

#include <cmath>

#include "gui/window/WindowClasses.h"
#include "platform/CairoDc.h"
#include "runtime/Ostream.h"

// Fetches a stored picture's local copy, loads it and draws it fitted to the window, in steps that
// may finish later. setFile asks for the copy, onFile loads it and sets a watch, and
// onImageChanged takes the size, invalidates the window and asks for a rendering. The picture's
// state and the pending request decide whether paint shows the picture or a text. The request for
// a rendering and the paint both place the picture with fitPreviewImage, so that their sizes
// agree.
Rect fitPreviewImage(Point image, Rect const& inner) {
  int w = inner.width();
  int h = inner.height();
  if (image.x <= 0 || image.y <= 0 || w <= 0 || h <= 0)
    return Rect();
  double scale = 1.0;
  // A picture of 400 by 200 in an area of 200 by 150 gets 0.5 from the width and 0.75 from the
  // height. The smaller wins, so it is drawn 200 by 100, 25 below the top. A picture that fits
  // keeps the scale 1 and is not enlarged.
  if (image.x > w)
    scale = double(w) / image.x;
  if (image.y > h)
    scale = std::min(scale, double(h) / image.y);
  int dw = int(std::lround(image.x * scale));
  int dh = int(std::lround(image.y * scale));
  int left = inner.left + (w - dw) / 2;
  int top = inner.top + (h - dh) / 2;
  return Rect(left, top, left + dw, top + dh);
}

ImagePreview::ImagePreview(IBase* parent, FileOperator* files) : files_(files) {
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE, 0, false, true);
}

void ImagePreview::setFile(File* file) {
  file_ = file;
  // All that belongs to the earlier file goes first, so a null file, one without an id or a
  // missing file operator leaves a text and not the old picture.
  imageWatch_ = nullptr;
  image_ = nullptr;
  imageSize_ = Point();
  request_ = nullptr;
  // The callback captures this number by value. If the first call captures 1 and a second call
  // moves generation_ to 2, a late answer to the first fails the comparison and is ignored.
  uint32_t generation = ++generation_;
  if (file_ && file_->getId() != BaseObject::noId && files_) {
    // Not called once the handle is dropped (the preview gone or another file set).
    // The person chose this file to see it: not counted with what the program fetches unasked.
    ref_ptr<IBase> request = files_->getFile(
        file_->getId(),
        [this, generation](string const& path) {
          if (generation == generation_)
            onFile(path);
        },
        FileOperator::Fetch::asked);
    // Null: the copy was on disk and the callback has run already.
    if (request && generation == generation_)
      request_ = request;
  }
  if (window_)
    window_->invalidate(false);
}

void ImagePreview::onFile(string const& path) {
  // The answer is here, so the request no longer counts as pending. An empty path leaves no
  // picture either, and statusText then gives "No preview".
  request_ = nullptr;
  image_ = path.empty() ? nullptr : loadImage(path);
  // The picture helper reads the size first and draws later, off this thread: each step
  // repaints.
  imageWatch_ = image_ ? image_->watch([this] { onImageChanged(); }) : nullptr;
  // Run at once as well, so that a null picture or a state already reached takes effect without
  // waiting for the watch.
  onImageChanged();
}

void ImagePreview::onImageChanged() {
  imageSize_ = image_ ? image_->getSize() : Point();
  // Dropping the picture takes statusText past "Loading..." to "No preview"; while image_ was
  // held, the text would stay at loading.
  if (image_ && image_->state() == PictureState::missing) {
    imageWatch_ = nullptr;
    image_ = nullptr;
  }
  if (imageSize_.x <= 0 || imageSize_.y <= 0)
    imageSize_ = Point();
  // Also when the rendering has arrived: nothing else repaints a preview that stands still.
  if (window_)
    window_->invalidate(false);
  // Comes after imageSize_ is set, because imageRect fits the picture by that size.
  prepareRendering();
}

void ImagePreview::prepareRendering() {
  Rect r = imageRect();
  if (image_ && !r.isEmpty())
    image_->prepare(r.size());
}

bool ImagePreview::awaitingRendering() const {
  Rect r = imageRect();
  return image_ && !r.isEmpty() && !image_->rendered(r.size());
}

string ImagePreview::statusText() const {
  // The order of the tests matters: a shown picture has no text, then comes the lack of a file,
  // then anything still pending. What remains is a file whose copy or picture could not be had.
  if (image_ && image_->state() == PictureState::shown)
    return string();
  if (!file_ || file_->getId() == BaseObject::noId)
    return "No image selected";
  if (request_ || image_)
    return "Loading...";
  return "No preview";
}

Rect ImagePreview::imageRect() const {
  if (!image_ || image_->state() != PictureState::shown || !window_)
    return Rect();
  Rect inner = window_->getClientRect();
  // The same one-pixel border as in paint; a different one here would prepare a size other than
  // the one drawn.
  inner.shrink(Rect(1, 1, 1, 1));
  return fitPreviewImage(imageSize_, inner);
}

Point ImagePreview::getPreferredSize(int widthHint, int heightHint) {
  return Point{widthHint > 160 ? widthHint : 160, heightHint > 120 ? heightHint : 120};
}

bool ImagePreview::onMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) {
  if (msg == WM_SIZE) {
    // A new window size can change the fitted rectangle, so its rendering is asked for before the
    // paint. The message is still reported as not handled.
    prepareRendering();
    return false;
  }
  if (msg != WM_PAINT || !window_)
    return false;
  paint();
  *result = 0;
  return true;
}

void ImagePreview::paint() {
  paintBuffered(window_, [this](DC* dc, Rect const& client) {
    fillWithColor(dc, client, Color(COLOR_BTNFACE));
    drawSunkenFrame(dc, client);
    Rect inner = client;
    inner.shrink(Rect(1, 1, 1, 1));
    if (!image_ || image_->state() != PictureState::shown) {
      dc->setBkMode(TRANSPARENT);
      dc->setTextColor(Color(COLOR_BTNTEXT));
      dc->drawText(inner, statusText(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      return;
    }
    cairo_t* cr = platform::cairoForDc(dc->getHandle());
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
      cout << "cairo_create: " << cairo_status_to_string(cr ? cairo_status(cr) : CAIRO_STATUS_NULL_POINTER)
           << endl;
      return;
    }
    Rect r = fitPreviewImage(imageSize_, inner);
    cairo_save(cr);
    // The origin moves to the picture's corner, so draw needs only the size; the restore below
    // takes the shift back.
    cairo_translate(cr, r.left, r.top);
    image_->draw(cr, Point{r.width(), r.height()});
    cairo_restore(cr);
  });
}

ImagePreview* createImagePreview(IBase* parent, FileOperator* files) {
  return controlOrNull(new ImagePreview(parent, files));
}
