// Pictures drawn by the picture helper (Image.h).
#include "drawing/Image.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "base/LogText.h"
#include "drawing/PixbufCalls.h"

namespace {

bool pictureSizeOk(long width, long height) {
  return width > 0 && height > 0 && width <= long(maxPictureSide) && height <= long(maxPictureSide) &&
         uint64_t(width) * uint64_t(height) <= maxPicturePixels;
}

}  // namespace

PictureFile::PictureFile(string const& path) : path_(path) {
  sizeJob_ = new PictureJob(path, 0, 0);
  sizeJob_->done = [this](PictureJob* job) { onSize(job); };
  startPictureJob(sizeJob_);
}

PictureFile::~PictureFile() {
  // A job still queued never runs, a running one is cut short, and either answers to nobody.
  for (PictureJob* job : {sizeJob_.get(), job_.get()}) {
    if (job) {
      job->done.clear();
      dropPictureJob(job);
    }
  }
  if (drawn_)
    cairo_surface_destroy(drawn_);
}

void PictureFile::onSize(PictureJob* job) {
  ref_ptr<PictureFile> keep = this;
  sizeJob_ = nullptr;
  PictureAnswer const& answer = job->answer();
  svg_ = job->svg();
  if (answer.outcome != PictureOutcome::drawn) {
    fail(answer.outcome, answer.why);
    return;
  }
  if (!picture_wire::sizeOk(answer.ownWidth, answer.ownHeight)) {
    char text[96];
    std::snprintf(text, sizeof text, "picture of %.0fx%.0f refused", answer.ownWidth, answer.ownHeight);
    fail(PictureOutcome::refused, string(text));
    return;
  }
  size_ = Point{int(std::lround(answer.ownWidth)), int(std::lround(answer.ownHeight))};
  state_ = PictureState::shown;
  changed_.fire();
}

void PictureFile::fail(PictureOutcome outcome, string const& why) {
  if (state_ == PictureState::missing)
    return;
  ref_ptr<PictureFile> keep = this;
  state_ = PictureState::missing;
  failure_ = outcome;
  size_ = Point();
  cout << "picture " << logSafe(path_) << ": not shown: " << logSafe(why) << '\n';
  changed_.fire();
}

void PictureFile::render(Point size, function<void(cairo_surface_t*)> const& done) {
  if (state_ != PictureState::shown || size.x <= 0 || size.y <= 0)
    return;
  // A map zoomed forty times in a few seconds queued forty renderings, each drawn in full at a
  // size no longer shown: the one in flight ends now, and only the latest size waits for it.
  for (unsigned i = waiting_.size(); i-- > 0;) {
    if (waiting_[i].size != size)
      waiting_.erase(waiting_.begin() + i);
  }
  if (job_ && !job_->dropped() && current_.size != size)
    dropPictureJob(job_);
  request(size, done);
}

void PictureFile::request(Point size, function<void(cairo_surface_t*)> const& done) {
  if (state_ != PictureState::shown || size.x <= 0 || size.y <= 0)
    return;
  // The map and its overview share the background at two sizes and repaint in turn: a request
  // that dropped the other size's run made each kill the other's, and neither was ever drawn.
  if (job_ && !job_->dropped() && current_.size == size)
    return;
  for (RenderRequest const& w : waiting_) {
    if (w.size == size)
      return;
  }
  if (waiting_.size() >= maxWaiting)
    waiting_.erase(waiting_.begin());
  waiting_.push_back(RenderRequest{size, done});
  if (!job_)
    startNext();
}

void PictureFile::cancel(Point size) {
  for (unsigned i = 0; i < waiting_.size(); ++i) {
    if (waiting_[i].size == size) {
      waiting_.erase(waiting_.begin() + i);
      break;
    }
  }
  if (job_ && current_.size == size)
    dropPictureJob(job_);
}

void PictureFile::dropRenderings() {
  waiting_.clear();
  current_.done.clear();
  if (job_)
    dropPictureJob(job_);
}

void PictureFile::startNext() {
  current_ = std::move(waiting_[0]);
  waiting_.erase(waiting_.begin());
  job_ = new PictureJob(path_, current_.size.x, current_.size.y);
  job_->done = [this](PictureJob* finished) { onRendered(finished); };
  startPictureJob(job_);
}

void PictureFile::onRendered(PictureJob* job) {
  ref_ptr<PictureFile> keep = this;
  job_ = nullptr;
  RenderRequest finished = std::move(current_);
  current_ = RenderRequest{};
  PictureAnswer const& answer = job->answer();
  bool drawn = answer.outcome == PictureOutcome::drawn;
  // A picture that cannot be drawn at one size is not tried at the next.
  if (!drawn && answer.outcome != PictureOutcome::dropped)
    fail(answer.outcome, answer.why);
  if (state_ != PictureState::shown)
    waiting_.clear();
  // The next one starts first: the request that hears now may ask for another size at once.
  if (!waiting_.empty())
    startNext();
  cairo_surface_t* surface = drawn ? job->takeSurface() : nullptr;
  if (!finished.done) {
    if (surface)
      cairo_surface_destroy(surface);
    return;
  }
  if (drawn || answer.outcome != PictureOutcome::dropped)
    finished.done(surface);
}

ref_ptr<IBase> PictureFile::watch(function<void()> const& changed) {
  return ref_ptr<IBase>(changed_.connect(changed));
}

void PictureFile::prepare(Point size) {
  if (state_ != PictureState::shown || size.x <= 0 || size.y <= 0 || rendered(size))
    return;
  // Asking again for the size in flight or waiting changes nothing (render sees to that).
  render(size, [this, size](cairo_surface_t* surface) {
    if (!surface)
      return;
    if (drawn_)
      cairo_surface_destroy(drawn_);
    drawn_ = surface;
    drawnSize_ = size;
    changed_.fire();
  });
}

void PictureFile::draw(cairo_t* cr, Point size) {
  if (state_ != PictureState::shown || size.x <= 0 || size.y <= 0)
    return;
  prepare(size);
  if (!drawn_)
    return;
  cairo_save(cr);
  cairo_scale(cr, double(size.x) / drawnSize_.x, double(size.y) / drawnSize_.y);
  cairo_set_source_surface(cr, drawn_, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

ref_ptr<PictureFile> loadImage(string const& path) {
  return new PictureFile(path);
}

cairo_surface_t* pixbufToSurface(GdkPixbuf* pixbuf) {
  PixbufCalls const* gdk = pixbufCalls();
  if (!pixbuf || !gdk)
    return nullptr;
  int width = gdk->width(pixbuf), height = gdk->height(pixbuf);
  int channels = gdk->channels(pixbuf);
  if (!pictureSizeOk(width, height)) {
    cout << "pixbufToSurface: too big " << width << "x" << height << '\n';
    return nullptr;
  }
  if (gdk->bitsPerSample(pixbuf) != 8 || (channels != 3 && channels != 4))
    return nullptr;
  cairo_surface_t* surface =
      cairo_image_surface_create(channels == 3 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cout << "pixbufToSurface: OOM\n";
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  size_t dstStride = size_t(cairo_image_surface_get_stride(surface));
  unsigned char const* src = gdk->readPixels(pixbuf);
  size_t srcStride = size_t(gdk->rowstride(pixbuf));
  for (int y = 0; y < height; ++y) {
    unsigned char const* s = src + y * srcStride;
    unsigned char* d = dst + y * dstStride;
    for (int x = 0; x < width; ++x, s += channels, d += 4) {
      if (channels == 3) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
      } else {
        // Premultiplied with exact rounding: t = c * a + 127, then (t + t / 256) / 256.
        unsigned a = s[3];
        auto mul = [a](unsigned c) {
          unsigned t = c * a + 127;
          return (unsigned char)((t + t / 256) / 256);
        };
        d[0] = mul(s[2]);
        d[1] = mul(s[1]);
        d[2] = mul(s[0]);
        d[3] = (unsigned char)a;
      }
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}
