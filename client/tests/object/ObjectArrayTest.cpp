// The edited-objects array: order kept, one reference per object held and released, null
// ignored, objects unlinked by index and found by id.
#include <gtest/gtest.h>

#include "base/RefPtr.h"
#include "client/object/ObjectArray.h"
#include "common/types/Device.h"

namespace objectarraytest {

ref_ptr<BaseObject> device(uint32_t id) {
  ref_ptr<BaseObject> d = new Device;
  d->setId(id);
  return d;
}

TEST(ObjectArrayTest, KeepsOrderAndReferences) {
  ref_ptr<BaseObject> a = device(1), b = device(2), c = device(3);
  ref_ptr<ObjectArray> array = new ObjectArray(a);
  EXPECT_FALSE(array->isMultiple());
  array->append(nullptr);
  array->append(b);
  array->append(c);
  ASSERT_EQ(array->size(), 3u);
  EXPECT_TRUE(array->isMultiple());
  EXPECT_EQ(a->refCount(), 2);
  EXPECT_EQ(array->at(2), c.get());
  EXPECT_EQ(array->indexOfId(2), 1);
  EXPECT_EQ(array->indexOfId(9), -1);

  array->removeAt(1);
  array->removeAt(7);
  EXPECT_EQ(b->refCount(), 1);
  ASSERT_EQ(array->size(), 2u);
  EXPECT_EQ(array->first(), a.get());
  EXPECT_EQ(array->at(1), c.get());
  array = nullptr;
  EXPECT_EQ(a->refCount(), 1);
  EXPECT_EQ(c->refCount(), 1);

  ref_ptr<ObjectArray> empty = new ObjectArray(nullptr);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(empty->first(), nullptr);
}

}  // namespace objectarraytest
