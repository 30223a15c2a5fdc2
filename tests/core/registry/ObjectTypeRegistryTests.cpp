/*
 * Checks a registry that maps a type number to a creator function and hands out a new heap object
 * on each request. The static registration at the end of the file enters the creators, and it has
 * to take effect before the tests ask for objects. Those tests share that one table, while the
 * last test fills a table of its own. Objects come back as Shape pointers, the number of corners
 * tells which creator made them, and the caller deletes them.
 */
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <gtest/gtest.h>

namespace
{

// Numbers the game does not use in this test program.
constexpr int kFirstTestType = 334;
constexpr int kLastTestType = 335;
constexpr int kReplacedTestType = 333;

/// The interface the test types are known by.
class Shape
{
public:
    // Needed because the tests delete triangles and squares through Shape pointers.
    virtual ~Shape() = default;
    virtual int Corners() const = 0;
};

class Triangle : public Shape
{
public:
    int Corners() const override { return 3; }
};

class Square : public Shape
{
public:
    int Corners() const override { return 4; }
};

TEST(ObjectTypeRegistry, MakesANewObjectOfTheRegisteredTypeEachTime)
{
    Shape* const first = CreateObjectOfType<Shape>(kFirstTestType);
    Shape* const second = CreateObjectOfType<Shape>(kFirstTestType);
    Shape* const last = CreateObjectOfType<Shape>(kLastTestType);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Corners(), 3);
    EXPECT_EQ(last->Corners(), 4);
    DeleteObject(first);
    DeleteObject(second);
    DeleteObject(last);
}

TEST(ObjectTypeRegistry, ATypeRegisteredTwiceKeepsTheLaterCreator)
{
    // The static registration below registered the triangle first.
    Shape* const shape = CreateObjectOfType<Shape>(kReplacedTestType);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->Corners(), 4);
    DeleteObject(shape);
}

TEST(ObjectTypeRegistry, TheNoTypeNumberNeverMakesAnything)
{
    // A valid creator is passed, so the refusal can only come from the number.
    EXPECT_FALSE(RegisterObjectType(&CreateOnHeap<Square, Shape>, EObjectType_None));
    EXPECT_EQ(CreateObjectOfType(EObjectType_None), nullptr);
    EXPECT_EQ(CreateObjectOfType(-1), nullptr);
}

TEST(ObjectTypeRegistry, ANumberWithoutCreatorMakesNothing)
{
    ObjectTypeRegistry::Table table;
    EXPECT_EQ(table.Create(EObjectType_Ticker), nullptr);
    EXPECT_TRUE(table.Register(&CreateOnHeap<Square, Shape>, kLastTestType));
    // This is 334, which has a triangle creator in the shared table. Null here shows that a table
    // sees only its own registrations.
    EXPECT_EQ(table.Create(kLastTestType - 1), nullptr);
}

} // namespace

// The order of the last two calls matters: the square must follow the triangle for number 333 to
// answer 4 corners.
static const StaticRegistration s_objectTypeRegistration{[] {
    RegisterObjectType(&CreateOnHeap<Triangle, Shape>, kFirstTestType);
    RegisterObjectType(&CreateOnHeap<Square, Shape>, kLastTestType);
    RegisterObjectType(&CreateOnHeap<Triangle, Shape>, kReplacedTestType);
    RegisterObjectType(&CreateOnHeap<Square, Shape>, kReplacedTestType);
}};
