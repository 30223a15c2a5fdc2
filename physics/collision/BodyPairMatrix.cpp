/*
 * Keeps the list of body pairs worth testing for collision in step with the overlap of their
 * boxes. SetOverlapX and SetOverlapZ go through ChangeOverlapBit, which takes a node from a fixed
 * pool when both axes overlap and gives it back when one stops. The pair's word holds the node's
 * index, so a node is found without searching the list. Motion states are read only when a node is
 * sought or dropped, so after a state change RefreshBody or DropInactivePairs has to be called for
 * the list to follow. Initialise must succeed before anything else is used.
 */
#include "physics/collision/BodyPairMatrix.h"

#include "physics/collision/BroadphaseBodyEntry.h"
#include "physics/world/MotionState.h"
#include "physics/world/PhysicsArena.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"

#include <algorithm>

namespace
{
bool IsMovingState(int32_t state)
{
    return state == EMotionState_Awake || state == EMotionState_Kinematic;
}

// Keeps a group number outside the table from being used to look up a group pair.
bool IsGroup(int32_t group)
{
    return group >= 0 && group < PhysicsWorld::kGroupCount;
}
} // namespace

size_t PairMatrix::GetWordCount(int32_t capacity)
{
    const size_t n = capacity > 1 ? static_cast<size_t>(capacity) : 0;
    return n == 0 ? 0 : n * (n - 1) / 2;
}

// Row `high` starts after the words of all smaller rows, so (3, 1) and (1, 3) both give 3 + 1 = 4.
// Equal entries have no word of their own: (3, 3) would give 6, which belongs to (4, 0), hence the
// loops below skip the body itself.
int32_t PairMatrix::GetWordIndex(int32_t a, int32_t b)
{
    const int32_t high = std::max(a, b);
    const int32_t low = std::min(a, b);
    return high * (high - 1) / 2 + low;
}

bool PairMatrix::IsActiveStatePair(int32_t stateA, int32_t stateB)
{
    if (IsMovingState(stateA) || IsMovingState(stateB))
        return true;
    // A sleeper resting on an immovable body is still held up by it.
    return (stateA == EMotionState_Asleep && stateB == EMotionState_Immovable)
        || (stateA == EMotionState_Immovable && stateB == EMotionState_Asleep);
}

bool PairMatrix::Initialise(PhysicsArena& arena, const BodyEntry* bodies, const PhysicsWorld* world, int32_t capacity)
{
    if (capacity < 0 || capacity > kMaxBodies)
        return false;
    const size_t wordCount = GetWordCount(capacity);
    uint16_t* const words = arena.AllocateArray<uint16_t>(wordCount);
    // A capacity of 0 or 1 needs no words, so a null array is a failure only when some were asked
    // for. No member has been written yet at this point.
    if (words == nullptr && wordCount != 0)
        return false;
    m_allocator = &arena;
    m_bodies = bodies;
    m_world = world;
    m_capacity = capacity;
    m_words = words;
    Reset();
    return true;
}

// The overlap bits go too, so the broadphase must report its overlaps again afterwards.
void PairMatrix::Reset()
{
    std::fill_n(m_words, GetWordCount(m_capacity), uint16_t{0});
    m_nodes[kNoNode] = {0, 0, kNoNode, kNoNode};
    for (int32_t node = 1; node < kNodeCount; ++node)
    {
        // Node 1999 ends the free chain with kNoNode, which is how AddPairNode sees that the pool
        // is used up.
        const uint16_t next = node + 1 < kNodeCount ? static_cast<uint16_t>(node + 1) : kNoNode;
        m_nodes[node] = {0, 0, next, kNoNode};
    }
    m_freeHead = 1;
    m_activeHead = kNoNode;
    m_walkCursor = kNoNode;
    m_activeCount = 0;
}

bool PairMatrix::IsActivePair(int32_t a, int32_t b) const
{
    const PhysicsBody* const bodyA = m_bodies[a].m_body;
    const PhysicsBody* const bodyB = m_bodies[b].m_body;
    return bodyA != nullptr && bodyB != nullptr
        && IsActiveStatePair(bodyA->m_motion.m_state, bodyB->m_motion.m_state);
}

bool PairMatrix::MayCollide(int32_t a, int32_t b) const
{
    const PhysicsBody* const bodyA = m_bodies[a].m_body;
    const PhysicsBody* const bodyB = m_bodies[b].m_body;
    if (bodyA == nullptr || bodyB == nullptr || bodyA->m_shapeSet == nullptr || bodyB->m_shapeSet == nullptr)
        return false;
    const int32_t groupA = bodyA->m_collisionGroup;
    const int32_t groupB = bodyB->m_collisionGroup;
    if (!IsGroup(groupA) || !IsGroup(groupB) || m_world->GetGroupPair(groupA, groupB) == PhysicsWorld::kGroupPairNever)
        return false;
    return IsActivePair(a, b);
}

uint16_t PairMatrix::AddPairNode(int32_t a, int32_t b)
{
    if (m_freeHead == kNoNode || !MayCollide(a, b))
        return kNoNode;
    const uint16_t node = m_freeHead;
    PairNode& record = m_nodes[node];
    // Taken before m_next is overwritten below, or the rest of the free list would be lost.
    m_freeHead = record.m_next;
    // Indices fit a byte, as the capacity is at most 256 and the highest index is 255.
    record.m_bodyA = static_cast<uint8_t>(a);
    record.m_bodyB = static_cast<uint8_t>(b);
    record.m_previous = kNoNode;
    record.m_next = m_activeHead;
    if (m_activeHead != kNoNode)
        m_nodes[m_activeHead].m_previous = node;
    // Going in at the head keeps a new pair out of a walk already begun, since the cursor only
    // moves towards older nodes.
    m_activeHead = node;
    ++m_activeCount;
    return node;
}

// Expects a node that is on the active list; kNoNode is ignored, so a pair that never got a node
// can be passed as well.
void PairMatrix::RemovePairNode(uint16_t node)
{
    if (node == kNoNode || node >= kNodeCount)
        return;
    PairNode& record = m_nodes[node];
    // Moves a walk off the node before it joins the free list, so pairs may be removed while the
    // list is being walked.
    if (m_walkCursor == node)
        m_walkCursor = record.m_next;
    if (record.m_previous != kNoNode)
        m_nodes[record.m_previous].m_next = record.m_next;
    else
        m_activeHead = record.m_next;
    if (record.m_next != kNoNode)
        m_nodes[record.m_next].m_previous = record.m_previous;
    record.m_previous = kNoNode;
    record.m_next = m_freeHead;
    m_freeHead = node;
    --m_activeCount;
}

// Setting z on the word 0x8000 gives 0xC000, and if node 7 is handed out the word becomes 0xC007.
// Clearing x then gives 0x4007, node 7 is released and 0x4000 remains.
void PairMatrix::ChangeOverlapBit(int32_t wordIndex, int32_t a, int32_t b, uint16_t bits, EOverlapChange mode)
{
    uint16_t& word = m_words[wordIndex];
    const bool bothBefore = (word & kOverlapBoth) == kOverlapBoth;
    bits &= kOverlapBoth;
    switch (mode)
    {
    case EOverlapChange_Clear:
        word = static_cast<uint16_t>(word & ~bits);
        break;
    case EOverlapChange_Set:
        word = static_cast<uint16_t>(word | bits);
        break;
    default:
        word = static_cast<uint16_t>(word ^ bits);
        break;
    }
    const bool bothAfter = (word & kOverlapBoth) == kOverlapBoth;
    // Setting bits that are already set must not take a second node; a pair refused earlier is
    // tried again only by RefreshBody.
    if (bothAfter == bothBefore)
        return;
    if (bothAfter)
    {
        // The node bits are 0 whenever the pair was not overlapping on both axes, so the index can
        // simply be merged in. A refusal merges in 0.
        word = static_cast<uint16_t>(word | AddPairNode(a, b));
        return;
    }
    RemovePairNode(static_cast<uint16_t>(word & kNodeMask));
    word = static_cast<uint16_t>(word & ~kNodeMask);
}

void PairMatrix::SetOverlapX(int32_t a, int32_t b, bool on)
{
    ChangeOverlapBit(GetWordIndex(a, b), a, b, kOverlapX, on ? EOverlapChange_Set : EOverlapChange_Clear);
}

void PairMatrix::SetOverlapZ(int32_t a, int32_t b, bool on)
{
    ChangeOverlapBit(GetWordIndex(a, b), a, b, kOverlapZ, on ? EOverlapChange_Set : EOverlapChange_Clear);
}

void PairMatrix::RefreshBody(int32_t body)
{
    for (int32_t other = 0; other < m_capacity; ++other)
    {
        if (other == body)
            continue;
        uint16_t& word = m_words[GetWordIndex(body, other)];
        // Equality, not a mask test: both bits set and node 0 marks exactly the pairs that still
        // lack a node.
        if (word == kOverlapBoth)
            word = static_cast<uint16_t>(word | AddPairNode(body, other));
    }
}

void PairMatrix::DropInactivePairs(int32_t body)
{
    uint16_t node = m_activeHead;
    while (node != kNoNode)
    {
        const PairNode& record = m_nodes[node];
        // Saved first, because RemovePairNode points m_next into the free list.
        const uint16_t next = record.m_next;
        if ((record.m_bodyA == body || record.m_bodyB == body) && !IsActivePair(record.m_bodyA, record.m_bodyB))
        {
            uint16_t& word = m_words[GetWordIndex(record.m_bodyA, record.m_bodyB)];
            // Drops the node index but keeps both overlap bits, so RefreshBody can find the pair
            // once it may move again.
            word = static_cast<uint16_t>(word & kOverlapBoth);
            RemovePairNode(node);
        }
        node = next;
    }
}

// Clearing looks at no body record, so this also works once the entry has lost its body.
void PairMatrix::ClearBody(int32_t body)
{
    for (int32_t other = 0; other < m_capacity; ++other)
    {
        if (other == body)
            continue;
        const int32_t wordIndex = GetWordIndex(body, other);
        if ((m_words[wordIndex] & kOverlapBoth) != 0)
            ChangeOverlapBit(wordIndex, body, other, kOverlapBoth, EOverlapChange_Clear);
    }
}

// Needs BeginWalk first. The cursor has moved on by the time the pair is returned, so the caller
// may remove that pair at once.
bool PairMatrix::NextPair(int32_t& outA, int32_t& outB)
{
    if (m_walkCursor == kNoNode)
        return false;
    const PairNode& record = m_nodes[m_walkCursor];
    outA = record.m_bodyA;
    outB = record.m_bodyB;
    m_walkCursor = record.m_next;
    return true;
}
