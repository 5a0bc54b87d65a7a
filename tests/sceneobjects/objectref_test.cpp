/*
 * Follows one CObjectRef, which looks an object up by name and remembers the result, while objects
 * are created, deleted and renamed around it and while its own name changes.
 */
#include "sceneobjects/objectref.h"

#include <gtest/gtest.h>

#include "sceneobjects/openglobject.h"

namespace {

class ObjectRefTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Deleting an object takes it out of theObjects, which is what ends this loop.
        while (!theObjects.empty())
            delete theObjects.back();
    }
};

}  // namespace

// The remembered lookup must always agree with FindObject, whatever happens
// to the list in between.
TEST_F(ObjectRefTest, FollowsCreationDeletionAndRenaming)
{
    CObjectRef ref("servo1_angle");
    EXPECT_EQ(ref.Get(), nullptr);

    auto* first = new COpenGLObject("servo1_angle", "active");
    EXPECT_EQ(ref.Get(), first);

    auto* second = new COpenGLObject("servo1_angle", "active");
    // Of two objects with the same name, the older one counts.
    EXPECT_EQ(ref.Get(), first);

    delete first;
    EXPECT_EQ(ref.Get(), second);

    second->SetName("servo2_angle");
    EXPECT_EQ(ref.Get(), nullptr);

    auto* other = new COpenGLObject("x", "passiv");
    other->SetName("servo1_angle");
    EXPECT_EQ(ref.Get(), other);

    ref.SetName("servo2_angle");
    EXPECT_EQ(ref.Get(), second);
}
