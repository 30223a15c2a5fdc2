#pragma once

#include "physics/collision/CollisionShape.h"
#include "physics/world/ContactReport.h"

#include "core/maths/Matrix44.h"

#include <cstdint>

struct PhysicsBody;

/// Runs the test for the two shapes' kinds on shapes placed by their world matrices. A pair whose first
/// kind is the larger runs the test the other way round and exchanges the record's roles, so the normal
/// still points from B towards A. Answers kShapeTestContact or kShapeTestNoContact (also for any kind
/// that is not a shape).
int32_t CollideShapes(const CollisionShape& a, const CollisionShape& b, const Matrix44& worldA, const Matrix44& worldB,
                      ContactRecord& record);

/// A shape's world matrix: its local matrix followed by the body transform.
Matrix44 PlaceShape(const CollisionShape& shape, const PhysicsBody& body);

/// The deepest contact between the two bodies' shape sets in the engine's shared record (m_valid 0
/// when there is none). The first shapes of multi-shape sets gate the detail shapes. Points come back
/// relative to each body's reference position. The next call overwrites the record.
ContactRecord& FindDeepestContact(const PhysicsBody& a, const PhysicsBody& b);

/// Every touching shape pair between the two bodies, one record each, up to `maximumCount`; the count
/// goes to `outCount`. Same gate, skipping and point convention as FindDeepestContact.
void FindContacts(const PhysicsBody& a, const PhysicsBody& b, ContactRecord* records, int32_t maximumCount,
                  int32_t& outCount);
