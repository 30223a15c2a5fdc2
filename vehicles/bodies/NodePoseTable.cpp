/*
 * Keeps a current and a previous pose for each posed node, so that drawing can blend between two
 * steps. AdvanceFrame moves changed poses into the previous place and LerpMatrixRows does a
 * row-by-row blend.
 */
#include "vehicles/bodies/NodePoseTable.h"

void NodePose::Reset()
{
    m_current = Matrix44::Identity();
    m_previous = Matrix44::Identity();
    m_atRest = 1;
    m_placed = 0;
    m_previousAtRest = 1;
    m_previousPlaced = 0;
    m_refresh = 0;
}

void NodePoseTable::ResetAll()
{
    for (NodePose& pose : m_poses)
        pose.Reset();
    for (Matrix44& matrix : m_worldMatrices)
        matrix = Matrix44::Identity();
}

bool NodePoseTable::AdvanceFrame(int32_t count)
{
    bool changed = false;
    const int32_t poses = count < kPoseCount ? count : kPoseCount;
    for (int32_t i = 0; i < poses; ++i)
    {
        NodePose& pose = m_poses[i];
        if (pose.m_refresh != 0)
        {
            pose.m_refresh = 0;
            changed = true;
            continue;
        }
        // A node off its rest is copied each step, even while it stands still. One that has just
        // come back to rest is copied once more, so both poses agree, and is skipped from then on.
        if (pose.m_atRest != 0 && pose.m_previousAtRest != 0 && pose.m_placed == pose.m_previousPlaced)
            continue;
        pose.m_previous = pose.m_current;
        pose.m_previousAtRest = pose.m_atRest;
        pose.m_previousPlaced = pose.m_placed;
        changed = true;
    }
    return changed;
}

Matrix44 LerpMatrixRows(const Matrix44& first, const Matrix44& second, float t)
{
    Matrix44 out;
    for (int32_t row = 0; row < 4; ++row)
        out.m_rows[row] = first.m_rows[row].Scale(1.0f - t).Add(second.m_rows[row].Scale(t));
    return out;
}
