// The picture workers (PictureJobs.h).
#include "drawing/PictureJobs.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "base/EventListener.h"
#include "base/MessageWindow.h"
#include "base/MsgEvent.h"
#include "base/RefCountedAs.h"
#include "drawing/PictureWire.h"
#include "drawing/SvgBudget.h"
#include "platform/Win32.h"

namespace {

namespace wire = picture_wire;

// Helpers running at once: each is a process of its own, and a hostile picture keeps one busy
// up to its limits while the others go on.
constexpr unsigned workerCount = 3;
// SVG files are at most this large; anything bigger is no picture a map needs. A raster file
// is held to the helper's request limit.
constexpr long maxSvgBytes = 16l << 20;

// The whole file, or false when it cannot be read or is larger than limit.
bool readPictureFile(string const& path, long limit, vector<uint8_t>& out) {
  FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file)
    return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(file) : -1;
  ok = size >= 0 && size <= limit && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(unsigned(size), uint8_t(0));
    ok = size == 0 || std::fread(out.data(), 1, size_t(size), file) == size_t(size);
  }
  std::fclose(file);
  return ok;
}

// Whether the file is SVG: named .svgz, or starting like an XML or SVG text (after a byte-order
// mark and blanks).
bool looksLikeSvg(string const& path, vector<uint8_t> const& bytes) {
  unsigned n = path.size();
  if (n >= 5 && std::memcmp(path.c_str() + n - 5, ".svgz", 5) == 0)
    return true;
  size_t i = 0, got = bytes.size() < 256 ? bytes.size() : 256;
  if (got >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    i = 3;
  while (i < got && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
    ++i;
  return i < got && bytes[i] == '<';
}

void refuse(PictureAnswer& answer, PictureOutcome outcome, string const& why) {
  answer.outcome = outcome;
  answer.why = why;
}

}  // namespace

struct PictureWorkers {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finished;
  std::deque<PictureJob*> queued;
  std::deque<PictureJob*> done;
  unsigned running = 0;
  unsigned threads = 0;
  // Where a finished job is announced: the shared message window of the GUI thread, under a
  // private id of its own (none where no window exists, as in tests without a loop).
  HWND notifyWindow = nullptr;
  uint32_t notifyMessage = 0;
  MessageWindow* registeredWith = nullptr;

  static PictureWorkers& get() {
    // Workers may still finish a job while the program exits.
    static PictureWorkers* workers = new PictureWorkers;
    return *workers;
  }

  static void work(PictureJob* job, int dropSignal) {
    if (job->dropped()) {
      refuse(job->answer_, PictureOutcome::dropped, "no longer wanted");
      return;
    }
    vector<uint8_t> bytes;
    string const& path = job->path_;
    if (!readPictureFile(path, wire::maxBytes, bytes)) {
      refuse(job->answer_, PictureOutcome::unreadable,
             "cannot read the file, or larger than any picture read");
      return;
    }
    job->svg_ = looksLikeSvg(path, bytes);
    if (job->svg_) {
      string why;
      if (bytes.size() > size_t(maxSvgBytes)) {
        refuse(job->answer_, PictureOutcome::refused, "larger than any SVG picture read");
        return;
      }
      // The renderer would inflate compressed SVG itself, past any limit: it gets the text,
      // inflated here under the same byte limit as a plain file.
      if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
        vector<uint8_t> inflated;
        if (!inflateSvgz(bytes, maxSvgBytes, inflated, why)) {
          refuse(job->answer_, PictureOutcome::refused, "refused: " + why);
          return;
        }
        bytes = std::move(inflated);
      }
      // A picture that asks for more work than any picture needs is refused before it reaches
      // the renderer; what the budget cannot see, the helper's limits end.
      if (!svgWithinBudget(bytes, why)) {
        refuse(job->answer_, PictureOutcome::refused, "refused: " + why);
        return;
      }
    }
    // Dropped while its file was read: no helper started for it.
    if (job->dropped()) {
      refuse(job->answer_, PictureOutcome::dropped, "no longer wanted");
      return;
    }
    job->answer_ =
        runPictureHelper(bytes, job->svg_ ? wire::svg : wire::raster, job->width_, job->height_, dropSignal);
  }

  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return !queued.empty(); });
      PictureJob* job = queued.front();
      queued.pop_front();
      ++running;
      // One per run, closed with it: a signal meant for a run never reaches the next one. Without
      // one (no descriptor left) a run dropped while it runs goes on to its end.
      int dropSignal = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      job->dropSignal_ = dropSignal;
      job->stage_ = PictureJob::Stage::running;
      lock.unlock();
      work(job, dropSignal);
      lock.lock();
      job->dropSignal_ = -1;
      if (dropSignal >= 0)
        close(dropSignal);
      --running;
      finish(job);
    }
  }

  // Under the mutex.
  void finish(PictureJob* job) {
    job->stage_ = PictureJob::Stage::finished;
    done.push_back(job);
    finished.notify_all();
    if (notifyWindow)
      PostMessageW(notifyWindow, notifyMessage, 0, 0);
  }
};

namespace {

class PictureDelivery final : public RefCountedAs<EventListener> {
 public:
  void onEvent(IEvent*) override { deliverFinishedPictures(); }
};

}  // namespace

PictureJob::~PictureJob() {
  if (answer_.surface)
    cairo_surface_destroy(answer_.surface);
}

cairo_surface_t* PictureJob::takeSurface() {
  cairo_surface_t* surface = answer_.surface;
  answer_.surface = nullptr;
  return surface;
}

void startPictureJob(PictureJob* job) {
  PictureWorkers& w = PictureWorkers::get();
  MessageWindow* window = sharedMessageWindow();
  // The counting stays on this thread: the reference is let go at delivery.
  job->addRef();
  std::lock_guard<std::mutex> lock(w.mutex);
  // A new shared window (a new context) can come back at the same address: the handle tells.
  if (window != w.registeredWith || (window && window->getHandle() != w.notifyWindow)) {
    w.registeredWith = window;
    w.notifyWindow = nullptr;
    if (window) {
      int id = window->allocMessageId(ref_ptr<EventListener>(new PictureDelivery).get());
      if (id >= 0) {
        w.notifyWindow = window->getHandle();
        w.notifyMessage = uint32_t(id);
      }
    }
  }
  job->stage_ = PictureJob::Stage::queued;
  w.queued.push_back(job);
  if (w.threads < workerCount && w.threads < w.queued.size() + w.running) {
    ++w.threads;
    std::thread([&w] { w.run(); }).detach();
  }
  w.wake.notify_one();
}

void dropPictureJob(PictureJob* job) {
  PictureWorkers& w = PictureWorkers::get();
  job->dropped_.store(true, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(w.mutex);
  if (job->stage_ == PictureJob::Stage::queued) {
    for (auto it = w.queued.begin(); it != w.queued.end(); ++it) {
      if (*it == job) {
        w.queued.erase(it);
        break;
      }
    }
    refuse(job->answer_, PictureOutcome::dropped, "no longer wanted");
    w.finish(job);
  } else if (job->stage_ == PictureJob::Stage::running && job->dropSignal_ >= 0) {
    uint64_t one = 1;
    // A full counter means a signal is there already.
    (void)!write(job->dropSignal_, &one, sizeof one);
  }
}

void deliverFinishedPictures() {
  PictureWorkers& w = PictureWorkers::get();
  std::deque<PictureJob*> done;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    done.swap(w.done);
  }
  for (PictureJob* job : done) {
    function<void(PictureJob*)> call = std::move(job->done);
    job->done.clear();
    if (call)
      call(job);
    job->release();
  }
}

void settlePictures() {
  PictureWorkers& w = PictureWorkers::get();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(w.mutex);
      w.finished.wait(lock, [&w] { return w.queued.empty() && w.running == 0; });
      if (w.done.empty())
        return;
    }
    deliverFinishedPictures();
  }
}

unsigned picturesInFlight() {
  PictureWorkers& w = PictureWorkers::get();
  std::lock_guard<std::mutex> lock(w.mutex);
  return unsigned(w.queued.size() + w.running + w.done.size());
}
