/*
 * Simulates and draws a ring of small spinning chips. Spawn overwrites the next ring slots, Update
 * feeds a half-step accumulator that runs SubStep on every second call, and Draw carries moving
 * pieces ahead by the time since the last sub-step before it uploads them. A piece exists while
 * its life is above zero, so slots are not freed, and the live count lets SubStep and Draw return
 * early.
 */
#include "effects/manager/TumblingDebris.h"

#include "core/maths/FastTrig.h"
#include "render/core/RenderView.h"
#include "render/services/DeferredResourceRelease.h"
#include "render/services/DrawRequest.h"
#include "render/services/DynamicVertexBuffer.h"
#include "render/services/RendererServiceFacade.h"
#include "world/static/GroundBsp.h"

#include <cstring>

namespace
{
constexpr float kSpinAngles[TumblingDebris::kSpins][3] = {{-5.0f, 7.7f, 2.3f}, {1.1f, -4.3f, 7.0f},
                                                           {4.4f, 8.4f, -2.3f}, {-7.3f, 4.5f, 3.8f},
                                                           {6.4f, 4.0f, -4.3f}, {5.3f, -5.5f, -6.8f}};
// Chosen by slot modulo 5: slot 7 uses 0.2, which shrinks the 0.1 by 0.4 rectangle of kShape to
// 0.02 by 0.08.
constexpr float kShapeScales[5] = {0.3f, 0.15f, 0.2f, 0.25f, 0.3f};
constexpr float kShape[4][2] = {{-0.05f, -0.2f}, {-0.05f, 0.2f}, {0.05f, 0.2f}, {0.05f, -0.2f}};
// Two triangles that share the diagonal from corner 0 to corner 2 and wind the same way.
constexpr int32_t kTriangleCorners[6] = {0, 1, 2, 3, 0, 2};
constexpr uint32_t kTriangleTopology = 3;
constexpr float kDegrees = 0.017453292f;
constexpr float kColourScale = 65536.0f;

float LevelGroundBelow(const Vector4& point)
{
    GroundBsp* const ground = GroundBsp::GetMade();
    return ground != nullptr ? ground->GetHeightBelow(point) : GroundBsp::kNoGround;
}

// Stores a fraction in 16 bits: 0.5 becomes 32768. The value must lie from 0 up to but not
// including 1, as 1.0 gives 65536, which wraps to 0.
uint16_t ColourWord(float value)
{
    return uint16_t(uint32_t(value * kColourScale));
}
} // namespace

TumblingDebris::TumblingDebris(CLibraryRandom& random) : m_random(random), m_heightBelow(&LevelGroundBelow)
{
    for (int32_t i = 0; i < kSpins; ++i)
        m_spins[i] = SetRotation(kSpinAngles[i][0], kSpinAngles[i][1], kSpinAngles[i][2]);
    for (int32_t slot = 0; slot < kPieces; ++slot)
    {
        const float scale = kShapeScales[slot % 5];
        for (int32_t corner = 0; corner < 4; ++corner)
            m_shapes[slot][corner] = {kShape[corner][0] * scale, kShape[corner][1] * scale, 0.0f, 1.0f};
    }
    for (Piece& piece : m_pieces)
        piece.m_orientation = Matrix44::Identity();
    // Without a renderer m_resource stays null: the pieces still move, but Draw stops short of the
    // upload.
    if (RendererServiceFacade* const renderer = GetRendererServiceFacade())
    {
        m_parameters.m_id = kResourceId;
        m_parameters.m_subBufferCount = 1;
        m_parameters.m_verticesPerSubBuffer = kVertices;
        m_parameters.m_textureHandle = 0;
        m_parameters.m_topology = kTriangleTopology;
        renderer->CreateRenderResource(m_resource, SpoolableRenderResource::kTypeDynamicVertices,
                                       reinterpret_cast<uintptr_t>(&m_parameters));
    }
}

TumblingDebris::~TumblingDebris()
{
    Release();
}

// Row 3 holds no translation, so Spawn writes the position there itself. For z = 90 alone, row 0
// becomes about (0, 1, 0) and row 1 about (-1, 0, 0): the x axis turns onto y.
Matrix44 TumblingDebris::SetRotation(float x, float y, float z)
{
    const float sx = FastSin(x * kDegrees), cx = FastCos(x * kDegrees);
    const float sy = FastSin(y * kDegrees), cy = FastCos(y * kDegrees);
    const float sz = FastSin(z * kDegrees), cz = FastCos(z * kDegrees);
    Matrix44 m;
    m.m_rows[0] = {cy * cz, cy * sz, -sy, 0.0f};
    m.m_rows[1] = {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0.0f};
    m.m_rows[2] = {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0.0f};
    m.m_rows[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    return m;
}

int32_t TumblingDebris::Spawn(float x, float y, float z, float vx, float vy, float vz, float speedFactor,
                              int32_t count, bool scatter)
{
    for (int32_t n = 0; n < count; ++n)
    {
        // The index steps before use and starts at the last slot, so the first piece lands in slot
        // 0. After 50 spawns the oldest piece is replaced even if it is still alive.
        m_ringIndex = m_ringIndex == kPieces - 1 ? 0 : m_ringIndex + 1;
        Piece& piece = m_pieces[m_ringIndex];
        const float angleZ = RandomAngle();
        const float angleY = RandomAngle();
        const float angleX = RandomAngle();
        piece.m_orientation = SetRotation(angleX, angleY, angleZ);
        piece.m_orientation.m_rows[3] = {x, y, z, 1.0f};
        Vector4 velocity{vx, vy, vz, 0.0f};
        if (scatter)
        {
            const float r3 = RandomUnit();
            const float r2 = RandomUnit();
            const float r1 = RandomUnit();
            // Spreads x and z by up to 0.85 either way and adds 0.7 to 1.6 upwards, before the
            // scaling below.
            velocity = {vx - 0.85f + 1.7f * r1, vy + 0.7f + 0.9f * r2, vz - 0.85f + 1.7f * r3, 0.0f};
        }
        // The result is the distance moved per sub-step, not per second.
        piece.m_velocity = velocity.Scale3(5.0f * speedFactor);
        piece.m_life = kLife;
        piece.m_spin = m_spinCounter;
        m_spinCounter = m_spinCounter == kSpins - 1 ? 0 : m_spinCounter + 1;
        piece.m_colour[0] = ColourWord(m_red);
        piece.m_colour[1] = ColourWord(m_green);
        piece.m_colour[2] = ColourWord(m_blue);
        piece.m_moving = 1;
        ++m_liveCount;
    }
    return 0;
}

void TumblingDebris::Update()
{
    m_accumulator += 0.5f;
    while (m_accumulator >= 1.0f)
    {
        m_accumulator -= 1.0f;
        SubStep();
    }
}

void TumblingDebris::SubStep()
{
    if (m_liveCount == 0)
        return;
    // Counted afresh, because Spawn adds one even when it replaces a live piece. A piece on its
    // last life unit still counts, so zero is reached one sub-step later.
    m_liveCount = 0;
    for (Piece& piece : m_pieces)
    {
        if (piece.m_life <= 0)
            continue;
        ++m_liveCount;
        if (piece.m_moving != 0)
        {
            Vector4 next = piece.m_orientation.m_rows[3].Add3(piece.m_velocity);
            next.w = 1.0f;
            const float ground = m_heightBelow(next) + kGroundLift;
            bool stopped = false;
            if (ground >= next.y)
            {
                // A slow fall or a rise ends here. next is dropped, so the piece rests where it
                // was before this step, and it goes on ageing until it has faded.
                if (piece.m_velocity.y > -kStopSpeed)
                {
                    piece.m_moving = 0;
                    stopped = true;
                }
                else
                {
                    // Put back on the lifted ground and thrown up with 0.55 of its speed: -0.1
                    // becomes 0.055. Gravity is left out of this step.
                    next.y = ground;
                    piece.m_velocity.y *= kBounce;
                }
            }
            else
            {
                piece.m_velocity.y -= kGravity;
            }
            if (!stopped)
            {
                Matrix44 turned = Matrix44::Multiply(m_spins[piece.m_spin], piece.m_orientation);
                // The product does not hold the new position in row 3, so it is written in after
                // the multiplication.
                turned.m_rows[3] = next;
                piece.m_orientation = turned;
            }
        }
        --piece.m_life;
    }
}

void TumblingDebris::BuildVertices(int32_t slot, float fraction, DynamicVertex (&out)[6]) const
{
    const Piece& piece = m_pieces[slot];
    Vector4 colour{float(piece.m_colour[0]) / kColourScale, float(piece.m_colour[1]) / kColourScale,
                   float(piece.m_colour[2]) / kColourScale, 1.0f};
    // The factor 0.01 is one over kFadeLife, and the two must change together: life 50 gives alpha
    // 0.5.
    if (piece.m_life < kFadeLife)
        colour.w = float(piece.m_life) * 0.01f;
    Matrix44 matrix = piece.m_orientation;
    if (piece.m_moving != 0)
    {
        // Between updates m_accumulator is 0 or 0.5. At 0.5 with a fraction of 0.5, the piece is
        // drawn 0.75 of a sub-step ahead. Only the position is carried on, without spin or ground
        // check.
        matrix.m_rows[3] = matrix.m_rows[3].Add3(piece.m_velocity.Scale3(fraction * 0.5f + m_accumulator));
        matrix.m_rows[3].w = 1.0f;
    }
    Vector4 corners[4];
    for (int32_t corner = 0; corner < 4; ++corner)
        corners[corner] = matrix.TransformPoint(m_shapes[slot][corner]);
    for (int32_t v = 0; v < 6; ++v)
    {
        const Vector4& p = corners[kTriangleCorners[v]];
        out[v].m_position = {p.x, p.y, p.z};
        out[v].m_normal = {0.0f, 1.0f, 0.0f};
        out[v].m_u = 0.0f;
        out[v].m_v = 0.0f;
        out[v].m_colour = colour;
    }
}

void TumblingDebris::Draw(RenderView& view, float fraction)
{
    if (m_liveCount < 1)
        return;
    // The draw covers all 300 vertices, so the slots of dead pieces must be zero: their equal
    // points make triangles without area.
    std::memset(m_vertices.data(), 0, sizeof(m_vertices));
    for (int32_t slot = 0; slot < kPieces; ++slot)
    {
        if (m_pieces[slot].m_life <= 0)
            continue;
        DynamicVertex six[6];
        BuildVertices(slot, fraction, six);
        std::memcpy(&m_vertices[size_t(slot) * 6], six, sizeof(six));
    }
    if (m_resource == nullptr)
        return;
    const uint32_t handle = kResourceId << 16;
    UploadDynamicVertices(m_resource, kVertices, m_vertices.data(), handle);
    DrawRequest request;
    request.m_world = Matrix44::Identity();
    request.m_handle = handle;
    // m_flags carries the vertex count here.
    request.m_flags = kVertices;
    request.m_frame = 0;
    view.DrawDynamicUnlit(request);
}

void TumblingDebris::Release()
{
    // A second call finds null and returns, so the destructor may follow an explicit Release.
    if (m_resource == nullptr)
        return;
    RendererServiceFacade* const renderer = GetRendererServiceFacade();
    m_resource->DetachChunk();
    // Each failed try renders a frame, so that the renderer moves on before the next one. With no
    // renderer the loop is skipped and the deferred release takes over at once.
    for (int32_t frame = 0; frame < kReleaseFrames && renderer != nullptr; ++frame)
    {
        if (m_resource->Update())
        {
            renderer->ReleaseRenderResource(m_resource);
            m_resource = nullptr;
            return;
        }
        renderer->RenderFrame();
    }
    // The renderer did not let the resource go in time: the job queue finishes the release.
    DeferredResourceRelease::Start(m_resource, GetRendererServiceReleaser());
    m_resource = nullptr;
}
