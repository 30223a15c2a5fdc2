#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "core/text/TextRef.h"

#include <cstdint>

/// One mission of the progress tree (object type 291, pool 41): where it sits in the tree, its start
/// marker and the index of its pair in the status table.
struct MissionProgressNode
{
    /// The node kinds.
    enum EKind : int32_t
    {
        EKind_Root = 1,
        EKind_Marker = 2,          ///< a start marker of the first look
        EKind_ReplayMarker = 3,    ///< a start marker of the second look; stays changeable when completed
        EKind_Independent = 4,     ///< outside the tree
        EKind_HiddenMarker = 5,    ///< a start marker of the third look
    };
    /// The flag bits.
    static constexpr uint32_t kShowMarker = 1u << 0;
    static constexpr uint32_t kNeverStream = 1u << 1;
    static constexpr uint32_t kPreviewAndProgress = 1u << 2;
    static constexpr uint32_t kProgressCheckpoint = 1u << 3;
    static constexpr uint32_t kNoAutomaticStreaming = 1u << 5;
    /// Characters of the preview film's name kept, terminator included.
    static constexpr int kFilmNameBytes = 32;
    /// Characters of the name the map page shows, terminator included.
    static constexpr int kLabelChars = 48;

    MissionProgressNode* m_firstChild = nullptr;
    MissionProgressNode* m_nextSibling = nullptr;
    MissionProgressNode* m_parent = nullptr;
    Matrix44 m_markerMatrix = Matrix44::Identity();
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    TextRef m_name{};
    int32_t m_kind = EKind_Root;
    uint32_t m_flags = 0;
    int32_t m_icon = 0;
    /// Its pair in the tree's status table.
    int32_t m_pairIndex = 0;
    char m_filmName[kFilmNameBytes] = {};
    /// The name as the map page shows it, read from the name's text each time the marker is shown
    /// (the mission's texts may come after its marker); empty while there is none.
    mutable char16_t m_label[kLabelChars] = {};
    bool m_dataRequested = false;
    bool m_hasMatrix = false;
    bool m_previewShown = false;

    bool Has(uint32_t flag) const { return (m_flags & flag) != 0; }
    /// Keeps the film's name, cut to the room it has; none or an empty name is no film.
    void SetFilmName(const char* name);
    bool HasFilm() const { return m_filmName[0] != '\0'; }
    /// Appends the node as the last child of `parent`.
    void AttachTo(MissionProgressNode& parent);
};
