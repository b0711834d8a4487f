// FontField: the form row that edits a 60-byte font record: a family from the fonts the server
// offers, a size, one of the four styles the family has, and a sample of the result. Changes go
// into a working copy of the record at once and into the variable only on store, so that a
// form that is applied without a font change never writes a record the user did not make.
#pragma once

#include <cstdint>

#include "base/Function.h"
#include "base/RefCountedAs.h"
#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/session/Session.h"
#include "gui/control/Toolbar.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/FlowPane.h"
#include "gui/value/FontSample.h"
#include "gui/view/ComboView.h"
#include "gui/view/EnumComboView.h"
#include "gui/view/IView.h"
#include "gui/view/ViewLabel.h"
#include "runtime/Vector.h"

// Where the record keeps what the field edits (little-endian).
namespace font_record {
inline constexpr unsigned size = 60;
inline constexpr unsigned height = 0;
inline constexpr unsigned weight = 16;
inline constexpr unsigned italic = 20;
inline constexpr unsigned faceName = 28;
inline constexpr unsigned faceNameBytes = 32;
}  // namespace font_record

class FontField final : public RefCountedAs<IView> {
 public:
  static constexpr uint32_t unknownFace = 0xFFFFFFFF;
  // Toolbar items: the four styles (id = style + 1), then the server's font store.
  static constexpr int normalId = 1;
  static constexpr int boldId = 2;
  static constexpr int italicId = 3;
  static constexpr int boldItalicId = 4;
  static constexpr int fontsId = 5;
  // Opens (or raises) the server's font store for the session.
  using FontStoreOpener = function<void(Session* session)>;

  FontField(string const& name, vector<uint8_t>* variable, Session* session);

  bool isValid() override { return true; }
  IBase* createLabel(IBase* parent) override;
  IBase* createWidget(IBase* parent, IBase* label) override;
  void load() override;
  void store() override;
  bool isChanged() override;
  void enable() override { ++enableCount_; }
  void disable() override { --enableCount_; }
  bool isEnabled() override { return enableCount_ >= 0; }

  // The family view's change: the record takes the chosen family's name and its styles.
  void onFamilyChanged(IEvent* event);
  // The size view's change: the record's height becomes the size.
  void onSizeChanged(IEvent* event);
  // A style or the "Fonts" item.
  void onToolbarItem(ToolbarEvent* event);
  // Enables the styles the family has, keeps the wanted style or takes the lowest available,
  // checks its item and writes weight and italic into the record.
  void updateStyles();

  vector<uint8_t> const& record() const { return record_; }
  uint32_t getFaceId() const { return faceId_; }
  uint32_t getSize() const { return size_; }
  uint32_t getStyles() const { return styles_; }
  bool isBold() const { return bold_; }
  bool isItalic() const { return italic_; }
  EnumComboView* getFamilyView() const { return familyView_; }
  ComboView* getSizeView() const { return sizeView_; }
  Toolbar* getToolbar() const { return toolbar_; }
  FontSample* getSample() const { return sample_; }

  static FontStoreOpener setFontStoreOpener(FontStoreOpener const& opener);

 private:
  ~FontField() override = default;
  IEnum* families() const;
  void setState(LabelState state);
  void showRecord();

  ref_ptr<Session> session_;
  string name_;
  ref_ptr<ViewLabel> label_;
  uint32_t item_ = 0;
  int enableCount_ = 1;
  vector<uint8_t>* variable_;
  vector<uint8_t> record_;
  uint32_t faceId_ = unknownFace;
  uint32_t size_ = 0;
  uint32_t styles_ = 0;
  bool bold_ = false;
  bool italic_ = false;
  ref_ptr<BorderPane> pane_;
  ref_ptr<FlowPane> row_;
  ref_ptr<EnumComboView> familyView_;
  ref_ptr<ComboView> sizeView_;
  ref_ptr<Toolbar> toolbar_;
  ref_ptr<FontSample> sample_;
  ref_ptr<SubscriptionList> subscriptions_;
  bool loading_ = false;
};

[[nodiscard]] FontField* createFontField(string const& name, vector<uint8_t>* variable, Session* session);
// The sizes the size list offers: 8 to 72 points.
IEnum* fontSizeEnum();
