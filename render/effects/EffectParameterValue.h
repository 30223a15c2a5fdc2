#pragma once

#include <cstdint>

/// What a stored parameter value holds.
enum EParameterValueType : uint32_t
{
    EParameterValueType_None = 0,          ///< a parameter of a kind the renderer does not set
    EParameterValueType_Float = 1,
    EParameterValueType_Vector = 2,        ///< four floats
    EParameterValueType_Matrix = 3,        ///< the data points to count x 16 floats, row-major
    EParameterValueType_Bool = 4,
    EParameterValueType_FloatArray = 5,
    EParameterValueType_VectorArray = 6,
    EParameterValueType_MatrixArray = 7,   ///< count elements
    EParameterValueType_Texture = 8,       ///< the data holds a 64-bit texture reference key
    /// Stored values only: the data holds a texture pool handle, for a texture that a material
    /// names and no registry key does (the white default texture).
    EParameterValueType_TextureHandle = 9,
};

/// One parameter value as the renderer keeps it: 16 bytes of data, a count and a type. The six
/// 32-bit words of the record are what a table's content hash runs over.
struct ParameterValue
{
    union Data
    {
        float m_floats[4];
        uint32_t m_words[4];
        const float* m_matrices;   ///< Matrix and MatrixArray: storage owned by the table's owner
        uint64_t m_textureKey;     ///< Texture
        uint32_t m_textureHandle;  ///< TextureHandle
    };

    Data m_data = {{0.0f, 0.0f, 0.0f, 0.0f}};
    uint32_t m_count = 0;
    EParameterValueType m_type = EParameterValueType_None;
};
static_assert(sizeof(ParameterValue) == 24, "a parameter value is six words");

/// Bytes of one matrix of a Matrix or MatrixArray value.
inline constexpr uint32_t kParameterMatrixBytes = 64;
