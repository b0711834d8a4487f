// ViewRegistry: the process-wide table of which panel shows a collection of a given object
// type, and which types' lists the contents panel offers. Every place that turns a server
// collection into something visible asks it. The factories are entered by the start-up table
// (client/views/Registrations.h), never by static initialisers, which a static library drops with
// any unit nobody calls; the registry exists from its first use to the program's end. GUI thread
// only.
#pragma once

#include "base/IBase.h"
#include "base/RefCounted.h"
#include "client/panel/IPanel.h"
#include "runtime/Map.h"
#include "runtime/Set.h"
#include "runtime/String.h"

class Session;
class ObjectList;

// A new panel (count 0: the caller takes the reference) for the collection, with its pane made
// in the parent; null when it cannot show it.
using PanelFactory = IPanel* (*)(Session* session, IBase* parent, ObjectList* collection);

class ViewRegistry : public RefCounted {
 public:
  // The single registry, made on first use with the standard listed names entered.
  static ViewRegistry* instance();

  // An empty registry; the program uses instance().
  ViewRegistry() = default;

  // Stores the factory under the exact type name, replacing an earlier one. Listed true also
  // marks the name listed; false never clears a mark.
  virtual void add(string const& typeName, PanelFactory factory, bool listed);
  // Forgets the name's factory and its listed mark.
  virtual void remove(string const& typeName);
  virtual bool isListed(string const& typeName) const;
  // The factory's panel for the collection's element type (exact match of its type field);
  // null for a null collection or a type without a factory.
  virtual IPanel* createView(Session* session, IBase* parent, ObjectList* collection);

  // Marks the listed names of the client's standard views (the contents panel offers exactly
  // these lists); the instance does it when it is made.
  void addStandardListedNames();

 protected:
  ~ViewRegistry() override = default;

 private:
  // Both ordered by byte-wise comparison of the names.
  map<string, PanelFactory> factories_;
  set<string> listed_;
};
