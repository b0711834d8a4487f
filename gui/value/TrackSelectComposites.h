// A track select beside a text control, so that a number can be slid or typed: an integer edit
// box left of a slider (TrackSelectWithEdit), or a combo box of presets left of a slider whose
// positions are those presets (TrackSelectWithCombo). Both hold an unsigned value; their window
// is the border pane holding the parts. Their fields make them for percentages, time intervals,
// plain numbers in a range and values a convertor writes.
#pragma once

#include "base/RefPtr.h"
#include "base/Subscription.h"
#include "common/object/IConvertor.h"
#include "common/object/IEnum.h"
#include "drawing/AxisLabelLayout.h"
#include "gui/layout/BorderPane.h"
#include "gui/layout/FlowPane.h"
#include "gui/value/TrackSelect.h"
#include "gui/value/ValueControl.h"
#include "gui/view/Field.h"
#include "gui/view/IView.h"
#include "runtime/Vector.h"

class Session;

class TrackSelectWithEdit : public ValueControl {
 public:
  // The name is the field's: the edit view reports its conversion errors under it.
  TrackSelectWithEdit(IBase* parent, Session* session, string const& name, uint32_t minimum,
                      uint32_t maximum);

  // Only the flag: the parts stay usable, their changes are ignored while it is false.
  void setEnabled(bool on) override { enabled_ = on; }
  // An unsigned 32-bit value.
  void setValue(void const* value) override;
  void getValue(void* value) override;
  // The border pane places the parts; the composite itself handles no window.
  Point getPreferredSize(int, int) override { return Point{}; }

  TrackSelect* slider() const { return slider_; }
  IView* editView() const { return editView_; }
  BorderPane* pane() const { return border_; }

 protected:
  ~TrackSelectWithEdit() override = default;

 private:
  void onEditChanged(IEvent*);
  void onTrackChanged(IEvent*);

  ref_ptr<Session> session_;
  bool enabled_ = true;
  ref_ptr<BorderPane> border_;
  ref_ptr<FlowPane> flow_;
  ref_ptr<TrackSelect> slider_;
  ref_ptr<Subscription> sliderSubscription_;
  ref_ptr<IView> editView_;
  ref_ptr<Subscription> editSubscription_;
  uint32_t editValue_ = 0;
  bool loading_ = false;
  vector<double> value_;
};

class TrackSelectWithCombo : public ValueControl {
 public:
  // The name is the field's: the combo view reports its conversion errors under it.
  TrackSelectWithCombo(IBase* parent, Session* session, string const& name, AxisLabelLayout* layout,
                       vector<uint32_t> const& presets, IConvertor* convertor, IEnum* suggestions);

  void setEnabled(bool on) override { enabled_ = on; }
  // An unsigned 32-bit value.
  void setValue(void const* value) override;
  void getValue(void* value) override;
  // The combo view's.
  bool isValid() override;
  string errorText() override;

  Point getPreferredSize(int, int) override { return Point{}; }

  // The slider at the first preset equal to v, or past the last one when none is.
  void selectPreset(uint32_t v);

  TrackSelect* slider() const { return slider_; }
  IView* comboView() const { return comboView_; }
  BorderPane* pane() const { return border_; }

 protected:
  ~TrackSelectWithCombo() override = default;

 private:
  void onComboChanged(IEvent*);
  void onTrackChanged(IEvent*);

  ref_ptr<Session> session_;
  bool enabled_ = true;
  ref_ptr<BorderPane> border_;
  ref_ptr<FlowPane> flow_;
  ref_ptr<TrackSelect> slider_;
  ref_ptr<Subscription> sliderSubscription_;
  ref_ptr<IView> comboView_;
  ref_ptr<Subscription> comboSubscription_;
  bool updating_ = false;
  vector<uint32_t> presets_;
  uint32_t comboValue_ = 0;
  vector<double> value_;
};

// The list itself, or the default list 0 .. 10, 12 .. 20 by twos, 25, 50, 100, 250, 500, 1000 ..
// 6000 by thousands, 8000, 10000 when it is empty.
vector<uint32_t> makePresets(vector<uint32_t> const& list);

class TrackSelectEditField : public Field {
 public:
  TrackSelectEditField(string const& name, uint32_t* variable, Session* session, uint32_t minimum,
                       uint32_t maximum);
  ValueControl* createControl(IBase* parent) override;

 private:
  ref_ptr<Session> session_;
  uint32_t minimum_;
  uint32_t maximum_;
};

class TrackSelectComboField : public Field {
 public:
  // `names`, when not empty, names each preset on the slider.
  TrackSelectComboField(string const& name, uint32_t* variable, Session* session,
                        vector<uint32_t> const& presets, vector<string> const& names, IConvertor* convertor,
                        uint32_t minimum, uint32_t maximum, bool hasDefault);
  ValueControl* createControl(IBase* parent) override;

 private:
  ref_ptr<Session> session_;
  vector<uint32_t> presets_;
  vector<string> names_;
  ref_ptr<IConvertor> convertor_;
  uint32_t minimum_;
  uint32_t maximum_;
  bool hasDefault_;
  ref_ptr<IEnum> suggestions_;
};

[[nodiscard]] TrackSelectEditField* createTrackSelectEditField(string const& name, uint32_t* variable,
                                                               Session* session, uint32_t minimum,
                                                               uint32_t maximum);
// Time intervals from 1 s to 10 years, named "1s" .. "10y" on the slider.
[[nodiscard]] TrackSelectComboField* createTrackSelectComboField(string const& name, uint32_t* variable,
                                                                 Session* session, uint32_t minimum,
                                                                 uint32_t maximum, bool hasDefault);
[[nodiscard]] TrackSelectComboField* createTrackSelectComboListField(string const& name, uint32_t* variable,
                                                                     Session* session, uint32_t minimum,
                                                                     uint32_t maximum, bool hasDefault,
                                                                     vector<uint32_t> const& presets);
[[nodiscard]] TrackSelectComboField* createTrackSelectConvertorField(string const& name, uint32_t* variable,
                                                                     Session* session, IConvertor* convertor,
                                                                     bool hasDefault,
                                                                     vector<uint32_t> const& presets);
