#pragma once

#include <cstddef>
#include <cstdint>

struct BodyEntry;
struct PhysicsArena;
struct PhysicsWorld;

/// A pair of broadphase entries whose boxes overlap on x and z and that may collide: a node of the
/// active-pair list (or of the free list while unused).
struct PairNode
{
    uint8_t m_bodyA;
    uint8_t m_bodyB;
    uint16_t m_next;
    uint16_t m_previous;
};

/// Ways PairMatrix::ChangeOverlapBit changes the overlap bits of a pair.
enum EOverlapChange : int32_t
{
    EOverlapChange_Clear = 0,
    EOverlapChange_Set = 1,
    EOverlapChange_Toggle = 2,
};

/// One 16-bit word per pair of broadphase entries (a triangular matrix) recording whether their x and
/// z intervals overlap, and for pairs overlapping on both axes that may collide, a node of the active
/// list that the collision pass walks. Entries are the rows and columns (bodies by entry index).
struct PairMatrix
{
    /// Nodes in the pool; node 0 stands for "no node" and is never used.
    static constexpr int32_t kNodeCount = 2000;
    static constexpr uint16_t kNoNode = 0;
    /// Pair word: bit 15 the x intervals overlap, bit 14 the z intervals, bits 13-0 the pair's node.
    static constexpr uint16_t kOverlapX = 0x8000;
    static constexpr uint16_t kOverlapZ = 0x4000;
    static constexpr uint16_t kOverlapBoth = kOverlapX | kOverlapZ;
    static constexpr uint16_t kNodeMask = 0x3FFF;
    /// Nodes store entry indices in bytes: no more entries than this.
    static constexpr int32_t kMaxBodies = 256;

    PhysicsArena* m_allocator;
    /// The broadphase's entries, indexed like the matrix; an entry without a body takes part in no pair.
    const BodyEntry* m_bodies;
    /// Whose group-pair table decides whether two groups may collide.
    const PhysicsWorld* m_world;
    int32_t m_capacity;
    /// capacity (capacity - 1) / 2 words, from the arena.
    uint16_t* m_words;
    PairNode m_nodes[kNodeCount];
    /// Node that NextPair yields next; kNoNode at the end of the list.
    int32_t m_walkCursor;
    uint16_t m_freeHead;
    /// Newest node first.
    uint16_t m_activeHead;
    int32_t m_activeCount;

    /// Words a matrix of `capacity` bodies holds.
    static size_t GetWordCount(int32_t capacity);

    /// Index of the word of entries a and b (a != b), in either order.
    static int32_t GetWordIndex(int32_t a, int32_t b);

    /// Whether a pair in these motion states can produce motion (an awake or kinematic body, or an asleep
    /// body against an immovable one).
    static bool IsActiveStatePair(int32_t stateA, int32_t stateB);

    /// Takes the words from the arena and resets; false (nothing taken) when they do not fit or the
    /// capacity is beyond kMaxBodies.
    [[nodiscard]] bool Initialise(PhysicsArena& arena, const BodyEntry* bodies, const PhysicsWorld* world, int32_t capacity);

    /// Every word 0, nodes 1 onwards free in index order, no active pair.
    void Reset();

    /// Changes `bits` (kOverlapX and/or kOverlapZ) of the pair's word; a pair that starts or stops
    /// overlapping on both axes gains or loses its node.
    void ChangeOverlapBit(int32_t wordIndex, int32_t a, int32_t b, uint16_t bits, EOverlapChange mode);
    void SetOverlapX(int32_t a, int32_t b, bool on);
    void SetOverlapZ(int32_t a, int32_t b, bool on);

    /// A node for the pair at the front of the active list, or kNoNode when a body has no shape set,
    /// their groups never collide, the pair cannot produce motion or every node is in use.
    uint16_t AddPairNode(int32_t a, int32_t b);
    void RemovePairNode(uint16_t node);

    /// Gives every pair of the body that overlaps on both axes but has no node another try.
    void RefreshBody(int32_t body);
    /// Removes the nodes of the body's pairs that can no longer produce motion (the overlap bits stay).
    void DropInactivePairs(int32_t body);
    /// Clears both overlap bits of every pair of the body (it leaves the broadphase).
    void ClearBody(int32_t body);

    /// Starts a walk over the active list at its head.
    void BeginWalk() { m_walkCursor = m_activeHead; }
    /// The bodies of the node at the walk cursor, moving the cursor on; false at the end of the list.
    bool NextPair(int32_t& outA, int32_t& outB);

    uint16_t GetWord(int32_t a, int32_t b) const { return m_words[GetWordIndex(a, b)]; }
    int32_t GetActiveCount() const { return m_activeCount; }

private:
    bool IsActivePair(int32_t a, int32_t b) const;
    bool MayCollide(int32_t a, int32_t b) const;
};
