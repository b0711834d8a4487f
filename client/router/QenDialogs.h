// The windows of router-system rows: files, interfaces, addresses, ARP entries, routes, simple
// queues and neighbours. Edits go as add or set commands to the list's path; the device applies
// them and the change comes back as a notification. Entries the device made itself (dynamic
// addresses and ARP entries) open read-only.
#pragma once

#include <cstdint>

#include "client/object/ObjectWindow.h"

class QenFileDialog final : public ObjectWindow {
 public:
  QenFileDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};

class QenInterfaceDialog final : public ObjectWindow {
 public:
  QenInterfaceDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};

// The dialogs that choose among the device's interfaces keep their mirror; the device is the one
// the table's path names.
class QenInterfaceChoiceDialog : public ObjectWindow {
 public:
  QenInterfaceChoiceDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects,
                           bool tabbed);
  AMirror* interfaces() const { return interfaces_; }
  // Whether the window shows its row read-only.
  bool readOnly() const { return readOnly_; }

 protected:
  IEnum* interfaceChoices() const;
  ref_ptr<AMirror> interfaces_;
  bool readOnly_ = false;
};

class QenIpDialog final : public QenInterfaceChoiceDialog {
 public:
  QenIpDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};

class QenArpDialog final : public QenInterfaceChoiceDialog {
 public:
  QenArpDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};

class QenRouteDialog final : public QenInterfaceChoiceDialog {
 public:
  QenRouteDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};

class QenSimpleQueueDialog final : public QenInterfaceChoiceDialog {
 public:
  QenSimpleQueueDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
};

// Its "Tools" button offers the device tools for the neighbour's address: the device that has
// it, or a new unsaved device holding just that address.
class QenNeighborDialog final : public QenInterfaceChoiceDialog {
 public:
  static constexpr int toolsItem = 20;
  static constexpr unsigned firstToolItem = 0x10000;

  QenNeighborDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
  // The device the tools run on, found or made for the neighbour's address.
  ref_ptr<BaseObject> toolDevice();
  // Runs the tool on that device.
  void runToolOn(uint32_t toolId);

 private:
  void onTools(IEvent* event);
  void onToolChosen(IEvent* event);

  ref_ptr<SubscriptionList> toolWatch_;
  ref_ptr<IBase> toolMenu_;
  vector<uint32_t> toolIds_;
};

template <class T>
class LocalEnum;
class SignalStrengthRow;
class Table;

class QenWirelessRegistrationDialog final : public QenInterfaceChoiceDialog {
 public:
  QenWirelessRegistrationDialog(IBase* parent, Session* session, AMirror* mirror, ObjectArray* objects);
  // The signal-strength rows shown.
  LocalEnum<SignalStrengthRow>* strengths() const { return strengths_; }
  void objectChanged(BaseObject* object) override;

 private:
  void fillStrengths();

  ref_ptr<LocalEnum<SignalStrengthRow>> strengths_;
  ref_ptr<Table> strengthTable_;
};
