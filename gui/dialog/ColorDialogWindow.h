// ColorDialogWindow: the colour dialog as a toolkit window: 48 basic colours, the 16 custom
// colours of the request, a preview with the colour as "#RRGGBB" text to type, "Add to Custom
// Colors", and "Ok" and "Cancel". Its answer goes into its request (the colour and the custom
// colours as left) and reaches FileDialogs as the thread message fileDialogDoneMessage.
#pragma once

#include <cstdint>

#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "gui/control/Edit.h"
#include "gui/control/Toolbar.h"
#include "gui/dialog/FileDialogs.h"
#include "gui/window/IWindowHandler.h"
#include "gui/window/Window.h"

class ColorDialogWindow final : public RefCountedAs<IWindowHandler> {
 public:
  static constexpr int okId = 1;
  static constexpr int cancelId = 2;
  static constexpr int addCustomId = 3;
  static constexpr int basicCount = 48;
  static constexpr int customCount = 16;

  explicit ColorDialogWindow(FileDialogRequest* request);

  void* getInterface(uint32_t id) override;
  bool isTopLevel() const override { return true; }
  void layout() override;
  Point getPreferredSize(int widthHint, int heightHint) override;
  bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The swatch rectangles in client coordinates: basic colours 0-47, then custom 48-63.
  Rect swatchRect(int index) const;
  // The swatch under the client point, or -1.
  int swatchAt(Point p) const;
  Color getColor() const { return color_; }
  void setColor(Color color);
  void addCustom();
  void answer(bool ok);

  Window* getWindow() const { return window_; }
  Edit* getColorEdit() const { return edit_; }
  Toolbar* getButtons() const { return buttons_; }

  static Color basicColor(int index);

 private:
  ~ColorDialogWindow() override = default;
  void onButton(ToolbarEvent* event);
  void onTextChanged(IEvent* event);
  void onWindowDestroyed(IEvent* event);
  void paint();

  ref_ptr<FileDialogRequest> request_;
  ref_ptr<Window> window_;
  ref_ptr<SubscriptionList> subscriptions_;
  ref_ptr<Edit> edit_;
  ref_ptr<Toolbar> buttons_;
  Color color_;
  vector<Color> custom_;
  // The custom slot "Add to Custom Colors" fills next.
  int nextCustom_ = 0;
  bool settingText_ = false;
  bool answered_ = false;
  bool holdsItself_ = false;
};

// Opens the colour dialog of a request and shows it; null when it cannot be made.
[[nodiscard]] IWindow* openColorDialogWindow(FileDialogRequest* request);
// The colour dialog of a window answered by openColorDialogWindow, or null.
ColorDialogWindow* colorDialogOf(IWindow* window);
// "#RRGGBB" of a colour, and back: false for any other text (leading and trailing blanks aside).
string colorText(Color color);
[[nodiscard]] bool parseColorText(string const& text, Color* color);
