// What the panel tree and the device and object fields use of the object views, tools and
// wizards, which sit above them: the views register these functions at start-up, so that this
// code never includes their headers. Until a function is registered its stand-in answers
// nothing (an empty enumeration, no device, no wizard) and acts on nothing.
#pragma once

#include <cstdint>

#include "base/IBase.h"

class Device;
class IEnum;
class Session;

struct ObjectServices {
  // A new enumeration (count 0) of every collection a panel element can show.
  IEnum* (*createAllObjectsEnum)(Session* session) = nullptr;
  // A new enumeration (count 0) of the tools that run on the device (or on none); entry ids are
  // tool ids.
  IEnum* (*getDeviceTools)(Session* session, Device* device) = nullptr;
  void (*runTool)(Session* session, Device* device, uint32_t toolId) = nullptr;
  // The device of the session's list that has the address, or null (not counted).
  Device* (*findDeviceByAddress)(Session* session, uint32_t address) = nullptr;
  // That device, or else a new device (count 0, in no list) whose only address is the address.
  Device* (*findOrMakeDevice)(Session* session, uint32_t address) = nullptr;
  void (*showOnMap)(Session* session, uint32_t deviceId) = nullptr;
  // The new add-device wizard (count 0), prefilled with the address unless it is 0.
  IBase* (*openAddDeviceWizard)(Session* session, uint32_t address) = nullptr;
};

// The registered functions; replace any of them (tests put recorders in and take them out).
ObjectServices& objectServices();

// The calls through the registered functions, with the stand-ins' answers when none is. Hold the
// enumerations, devices and wizards in a ref_ptr: a stand-in's empty enumeration is shared.
[[nodiscard]] IEnum* createAllObjectsEnum(Session* session);
[[nodiscard]] IEnum* getDeviceTools(Session* session, Device* device);
void runTool(Session* session, Device* device, uint32_t toolId);
Device* findDeviceByAddress(Session* session, uint32_t address);
[[nodiscard]] Device* findOrMakeDevice(Session* session, uint32_t address);
void showOnMap(Session* session, uint32_t deviceId);
[[nodiscard]] IBase* openAddDeviceWizard(Session* session, uint32_t address);
