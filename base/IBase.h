// IBase, the root interface of every shared heap object: a virtual destructor, intrusive counting
// and a query for another role of the same object by numeric interface id. Interfaces derived
// from it add their own operations after these four.
#pragma once

#include <cstdint>

class IBase {
 public:
  virtual ~IBase() {}
  virtual void addRef() = 0;
  // Drops one reference; the release that leaves none deletes the object.
  virtual void release() = 0;
  // Another interface of this object, or null. The answer is not counted: keep the object (or
  // take a reference to the answer) for as long as the answer is used.
  virtual void* getInterface(uint32_t id) { return nullptr; }
};

// Interface ids answered by getInterface.
namespace iid {
inline constexpr uint32_t window = 1;
inline constexpr uint32_t editControl = 2;
inline constexpr uint32_t caption = 3;
inline constexpr uint32_t checkBox = 4;
inline constexpr uint32_t table = 5;
inline constexpr uint32_t formPane = 10;
inline constexpr uint32_t groupBox = 11;
inline constexpr uint32_t alignment = 13;
inline constexpr uint32_t enumeration = 20;
inline constexpr uint32_t form = 21;
inline constexpr uint32_t toolbarPart1 = 22;
inline constexpr uint32_t tabPart = 23;
inline constexpr uint32_t toolbarPart2 = 24;
inline constexpr uint32_t enumChoiceView = 26;
inline constexpr uint32_t boolCheckView = 27;
inline constexpr uint32_t viewLabel = 28;
inline constexpr uint32_t typedPropertyView = 29;
}  // namespace iid
