#pragma once

// A screenshot of the game read back for a picture test: its pixels, the rows of the game's view
// between the black bars, and where the default camera lens shows a world point.
#include "world/seams/PresentationSeams.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "render/core/ViewProjection.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct GamePicture
{
    std::vector<uint8_t> m_pixels;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    /// The game's view within the picture (its projection keeps the picture's aspect): the rows of
    /// the black bars above and below it are not drawn into.
    uint32_t m_viewTop = 0;
    uint32_t m_viewHeight = 0;

    /// Finds the view's rows: the ground always fills the view's bottom row, so the black rows at
    /// the bottom are the lower bar, and the upper bar is as high.
    void FindView()
    {
        uint32_t bar = 0;
        while (bar < m_height / 2)
        {
            const uint32_t row = m_height - 1 - bar;
            bool black = true;
            for (uint32_t column = 0; column < m_width && black; column += 8)
                black = Brightness(int32_t(column), int32_t(row)) == 0;
            if (!black)
                break;
            ++bar;
        }
        m_viewTop = bar;
        m_viewHeight = m_height - 2 * bar;
    }

    const uint8_t* At(int32_t column, int32_t row) const
    {
        return &m_pixels[(size_t(row) * m_width + size_t(column)) * 4u];
    }
    int32_t Brightness(int32_t column, int32_t row) const
    {
        const uint8_t* const rgba = At(column, row);
        return int32_t(rgba[0]) + int32_t(rgba[1]) + int32_t(rgba[2]);
    }
    std::string Describe(int32_t column, int32_t row) const
    {
        const uint8_t* const rgba = At(column, row);
        return "(" + std::to_string(column) + ", " + std::to_string(row) + ") is " + std::to_string(rgba[0]) + ", " +
               std::to_string(rgba[1]) + ", " + std::to_string(rgba[2]);
    }

    /// The pixel where a camera of the field of view and aspect (the default lens, the picture's
    /// aspect, unless given) at `cameraFrame` shows a world point; false for a point behind the
    /// camera or outside the game's view (the black bars included).
    bool ToPixel(const Matrix44& cameraFrame, const Vector4& point, int32_t& column, int32_t& row,
                 float fieldOfView = Camera::kDefaultFieldOfView, float aspect = 0.0f) const
    {
        const float viewAspect = aspect > 0.0f ? aspect : float(m_width) / float(m_height);
        const Matrix44 worldToScreen = Matrix44::Multiply(
            ViewProjection::RigidInverse(cameraFrame),
            ViewProjection::ViewProjectionMatrix(fieldOfView, viewAspect, ViewProjection::NearPlane(fieldOfView)));
        const Vector4 clip = worldToScreen.TransformPoint({point.x, point.y, point.z, 1.0f});
        if (clip.w <= 0.0f)
            return false;
        column = int32_t(std::floor((clip.x / clip.w + 1.0f) * 0.5f * float(m_width)));
        row = int32_t(m_viewTop) + int32_t(std::floor((1.0f - clip.y / clip.w) * 0.5f * float(m_viewHeight)));
        return column >= 0 && column < int32_t(m_width) && row >= int32_t(m_viewTop) &&
               row < int32_t(m_viewTop + m_viewHeight);
    }
};
