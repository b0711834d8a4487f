// The colour button: painting, the colour dialog and the custom colours.
#include "gui/value/ColorButton.h"

#include "base/MemberListener.h"
#include "common/confirm/ToolkitDialogs.h"
#include "common/mirror/AMirror.h"
#include "common/types/Config.h"
#include "gui/draw/GdiObjects.h"
#include "gui/window/WindowClasses.h"
#include "message/Ids.h"
#include "message/Message.h"
#include "message/ReplyStatus.h"

namespace {

constexpr uint32_t customColorsField = 0x100FF1;
constexpr unsigned customColorCount = 16;

// The set-object command for the configuration of that id at the path that carries only its
// custom colours.
ob::message customColorsCommand(vector<uint32_t> const& path, uint32_t configId,
                                vector<uint32_t> const& colors) {
  ob::message msg;
  msg.set<ob::U32>(ob::STD_ID, configId);
  msg.set<ob::U32Array>(customColorsField, colors);
  msg.set<ob::U32>(ob::SYS_CMD, ob::CMD_SETOBJ);
  msg.set<ob::U32Array>(ob::SYS_TO, path);
  msg.set<ob::Bool>(FIELD_COMMAND_FLAG, false);
  return msg;
}

}  // namespace

ColorButton::ColorButton(IBase* parent, Session* session) : session_(session) {
  listener_ = makeListener(this, &ColorButton::onColorChosen);
  window_ = createCanvasWindow(parent, this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, false, true);
}

ColorButton::~ColorButton() {
  storeRequest_ = nullptr;
  if (pending_ != -1)
    getToolkitFileDialogs()->cancel(uint32_t(pending_));
}

void ColorButton::setValue(void const* value) {
  color_ = Color::fromColorRef(*static_cast<uint32_t const*>(value) & 0xFFFFFF);
  if (window_)
    window_->invalidate(false);
}

void ColorButton::getValue(void* value) {
  *static_cast<uint32_t*>(value) = color_.colorRef();
}

Point ColorButton::getPreferredSize(int widthHint, int) {
  return Point{widthHint > 100 ? widthHint : 100, 20};
}

void ColorButton::onClick() {
  if (!enabled_)
    return;
  FileDialogs* dialogs = getToolkitFileDialogs();
  if (pending_ != -1) {
    dialogs->bringToFront(uint32_t(pending_));
    return;
  }
  vector<Color> custom;
  if (session_) {
    if (Config* config = session_->getConfig()) {
      for (unsigned i = 0; i < config->customColors.size() && i < customColorCount; ++i)
        custom.push_back(Color::fromColorRef(config->customColors[i] & 0xFFFFFF));
    }
  }
  ref_ptr<ColorButton> keep = this;
  // The starter closes another pending dialog, which may be this button's own: set the id after.
  pending_ = dialogs->chooseColor(color_, custom, listener_);
}

void ColorButton::onColorChosen(FileDialogResult* result) {
  pending_ = -1;
  if (!result->isOk())
    return;
  ref_ptr<ColorButton> keep = this;
  color_ = result->getColor();
  if (window_)
    window_->invalidate(false);
  if (session_)
    storeCustomColors(result->getCustomColors());
  fireChange();
}

void ColorButton::storeCustomColors(vector<Color> const& colors) {
  Config* config = session_->getConfig();
  AMirror* mirror = session_->getMirror<Config>();
  if (!config || !mirror)
    return;
  vector<uint32_t> values;
  for (Color c : colors)
    values.push_back(c.colorRef());
  vector<uint32_t> previous = config->customColors;
  config->customColors = values;
  // The set names the configuration: without its id the server refused it as an unknown object,
  // nobody read the reply, and the colours were gone at the next connection.
  ob::message msg = customColorsCommand(mirror->path(), config->getId(), values);
  // The request is held until the next one or the button's end: a dropped request hears no
  // reply, and one dropped from inside its reply would free the call running.
  storeRequest_ = session_->request(msg, [this, previous, values](ob::message const& reply) {
    if (!ob::isErrorReply(reply))
      return;
    // Refused: the configuration offers what the server holds again, and the user learns why.
    Config* config = session_ ? session_->getConfig() : nullptr;
    if (config && config->customColors == values)
      config->customColors = previous;
    showMessageBox(window_ && window_->getHandle() ? window_.get() : nullptr, "Color",
                   "The custom colors were not stored: " + ob::replyErrorText(reply), nullptr);
  });
}

bool ColorButton::onMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) {
  if (!window_)
    return false;
  if (msg == WM_PAINT) {
    paintBuffered(window_, [this](DC* dc, Rect const& client) {
      lastClient_ = client;
      fillWithColor(dc, client, color_);
      ref_ptr<Pen> black = createSolidPen(Color::rgb(0, 0, 0));
      dc->selectPen(black);
      dc->drawRectLines(client);
    });
  } else if (msg == WM_LBUTTONUP) {
    onClick();
  } else {
    return false;
  }
  *result = 0;
  return true;
}

ColorButton* createColorButton(IBase* parent, Session* session) {
  return controlOrNull(new ColorButton(parent, session));
}
