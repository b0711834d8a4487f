// BaseObject: the root of every object the client keeps of the server's database (and of the
// entries of enumerations): counting, the id, the name, the link into its collection's id tree
// and the mirror's flags word. Every field-wise operation goes to the type's descriptor.
#pragma once

#include <cstdint>

#include "base/RefCounted.h"
#include "common/object/ToolkitFakes.h"
#include "message/Message.h"
#include "runtime/Ostream.h"
#include "runtime/String.h"
#include "runtime/Tree.h"
#include "runtime/Vector.h"

class ObjectInterface;

class BaseObject : public RefCounted {
 public:
  static constexpr uint32_t noId = 0xFFFFFFFF;
  // The stale mark a mirror sets on every object at the start of a refresh.
  static constexpr uint32_t staleFlag = 1;

  BaseObject(uint32_t id = noId, string const& name = string());
  // A copy is a new object: the id and name, no tree link, flags 0, uncounted.
  BaseObject(BaseObject const& other);
  // Copies the id and the name (derived types add their members); the target keeps its count,
  // its tree link and its flags word.
  BaseObject& operator=(BaseObject const& other);
  // Unlinks the object from whatever id tree holds it.
  ~BaseObject() override;

  virtual uint32_t getId() const { return id_; }
  // "<type>-<address>-<name cut to 30 bytes, line breaks as \n>(<id>)".
  virtual string toString() const;
  virtual bool isEditable() const;
  // The descriptor of the object's concrete type; the root's for a bare BaseObject.
  virtual ObjectInterface* getIface() const;
  virtual void writeFields(ob::message& msg, uint32_t mask) const;
  virtual void readFields(ob::message const& msg, uint32_t mask);
  // readFields for a message the caller holds alone and drops next (a decoded reply or
  // notification): the class's own readFields runs as always, but the descriptor's read takes
  // texts, byte blocks and lists from the message instead of copying them, leaving the
  // members' old values there (ObjectInterface::takeFields). An override that looks at the
  // message's texts or lists after its base's read would see those old values.
  void takeFields(ob::message& msg, uint32_t mask);
  // Appends the row marks: the shared "disabled" mark when the object is not enabled.
  virtual void getFlagMarks(vector<FlagLetter*>& marks) const;
  virtual uintptr_t getIcon() const { return 0; }
  // Window text (8) when enabled, grey text (17) otherwise.
  virtual Color getTextColor() const;
  virtual bool isEnabled() const;
  virtual void setEnabled(bool enabled);
  virtual bool isChecked() const { return false; }
  virtual uintptr_t getSecondIcon() const { return 0; }

  void setId(uint32_t id) { id_ = id; }
  string const& name() const { return name_; }
  void setName(string const& name) { name_ = name; }
  uint32_t flags() const { return flags_; }
  void setFlags(uint32_t flags) { flags_ = flags; }
  tree_node_base* idNode() { return &idNode_; }
  // The bytes the mirror holding the object counts it as (its field values when it last
  // changed there), so that what it gives back on a change or removal is what it took; 0 for an
  // object no mirror counts. A copy starts at 0 and an assignment keeps the target's.
  uint32_t mirrorBytes() const { return mirrorBytes_; }
  void setMirrorBytes(uint32_t bytes) { mirrorBytes_ = bytes; }

  // The members the root's fields live in, for the field tables.
  static void* idMember(BaseObject* object) { return &object->id_; }
  static void* nameMember(BaseObject* object) { return &object->name_; }

 private:
  uint32_t id_;
  tree_node_base idNode_{};
  string name_;
  uint32_t flags_ = 0;
  uint32_t mirrorBytes_ = 0;
};

// toString followed by ": ", the start of log lines about one object.
string objectLogPrefix(BaseObject const* object);
// "NULL" for no object, else the descriptor's dump of it.
void printObject(ostream& out, BaseObject const* object);
// The shared "disabled" mark ('X'), made on first use and kept until exit.
FlagLetter* disabledFlagLetter();
