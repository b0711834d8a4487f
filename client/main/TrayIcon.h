// TrayIcon: the program's icon in the notification area. Each operation is one request to the
// platform's notification area for the owner window's icon of this id; the icon's mouse
// messages reach the owner window as its callback message once one is set.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "base/RefPtr.h"
#include "gui/draw/Icon.h"
#include "gui/window/IWindow.h"
#include "runtime/String.h"

class TrayIcon : public RefCounted {
 public:
  // The longest texts, in UTF-16 units, that the fields keep (each field ends with a zero).
  static constexpr unsigned tipLength = 127;
  static constexpr unsigned infoLength = 255;
  static constexpr unsigned infoTitleLength = 63;
  static constexpr uint32_t balloonTimeoutMs = 10000;

  TrayIcon(IWindow* owner, uint32_t id) : owner_(owner), id_(id) {}
  void* getInterface(uint32_t) override { return nullptr; }

  virtual void setCallbackMessage(uint32_t message);
  virtual void setHidden(bool hidden);
  virtual void setIcon(Icon* image);
  virtual void setTooltip(string const& text);
  virtual void showBalloon(string const& title, string const& text);
  virtual void setFocus();

  uint32_t id() const { return id_; }
  // Adds the icon with its first image (createTrayIcon's step).
  void add(Icon* image);

 protected:
  // Takes the icon out of the notification area.
  ~TrayIcon() override;

 private:
  ref_ptr<IWindow> owner_;
  uint32_t id_;
};

// A new icon (count 0) for the owner window, added with the image; it sends nothing until
// setCallbackMessage.
[[nodiscard]] TrayIcon* createTrayIcon(IWindow* owner, Icon* image, uint32_t id);
