// TableMenuBinder: the owner's two handlers reach the table's context menu and command events for
// as long as the binder lives, virtual handlers resolve on the owner's class, handlers of a second
// base are called on that base, and the binder's end detaches both.
#include "TableTesting.h"
#include "gui/table/TableMenuBinder.h"

namespace tabletest {
namespace {

class Owner {
 public:
  virtual ~Owner() = default;
  virtual void onMenu(TableMenuEvent* event) {
    ++menus;
    column = event->column;
  }
  void onCommand(IEvent*) { ++commands; }
  int menus = 0;
  int commands = 0;
  int column = -2;
};

class DerivedOwner final : public Owner {
 public:
  void onMenu(TableMenuEvent*) override { ++derivedMenus; }
  int derivedMenus = 0;
};

class FirstBase {
 public:
  virtual ~FirstBase() = default;
  int padding[5] = {};
};

// The handlers live in the second base: the listener must see the owner as that base.
class TwoBases final : public FirstBase, public Owner {};

class TableMenuBinderTest : public TableFixture {
 protected:
  void fireBoth(int column) {
    TableMenuEvent menu(nullptr, nullptr, column);
    table_->contextMenuEvent()->fire(&menu);
    table_->menuCommandEvent()->fire(nullptr);
  }
};

TEST_F(TableMenuBinderTest, HandlersAreReachedWhileTheBinderLives) {
  Owner owner;
  ref_ptr<TableMenuBinder> binder = new TableMenuBinder(table_, &owner, &Owner::onMenu, &Owner::onCommand);
  fireBoth(3);
  EXPECT_EQ(owner.menus, 1);
  EXPECT_EQ(owner.commands, 1);
  EXPECT_EQ(owner.column, 3);
  binder = nullptr;
  EXPECT_TRUE(table_->contextMenuEvent()->empty());
  EXPECT_TRUE(table_->menuCommandEvent()->empty());
  fireBoth(4);
  EXPECT_EQ(owner.menus, 1);
  EXPECT_EQ(owner.commands, 1);
}

TEST_F(TableMenuBinderTest, VirtualHandlersResolveOnTheOwnersClass) {
  DerivedOwner owner;
  ref_ptr<TableMenuBinder> binder = new TableMenuBinder(table_, &owner, &Owner::onMenu, &Owner::onCommand);
  fireBoth(0);
  EXPECT_EQ(owner.derivedMenus, 1);
  EXPECT_EQ(owner.menus, 0);
  EXPECT_EQ(owner.commands, 1);
}

TEST_F(TableMenuBinderTest, HandlersOfASecondBaseSeeThatBase) {
  TwoBases owner;
  ref_ptr<TableMenuBinder> binder = new TableMenuBinder(table_, &owner, &Owner::onMenu, &Owner::onCommand);
  fireBoth(7);
  EXPECT_EQ(owner.menus, 1);
  EXPECT_EQ(owner.column, 7);
  EXPECT_EQ(owner.commands, 1);
  for (int p : owner.padding)
    EXPECT_EQ(p, 0);
}

TEST_F(TableMenuBinderTest, TwoBindersOnOneTableEndApart) {
  Owner first;
  Owner second;
  ref_ptr<TableMenuBinder> a = new TableMenuBinder(table_, &first, &Owner::onMenu, &Owner::onCommand);
  ref_ptr<TableMenuBinder> b = new TableMenuBinder(table_, &second, &Owner::onMenu, &Owner::onCommand);
  fireBoth(1);
  a = nullptr;
  fireBoth(1);
  EXPECT_EQ(first.menus, 1);
  EXPECT_EQ(second.menus, 2);
  EXPECT_EQ(second.commands, 2);
}

}  // namespace
}  // namespace tabletest
