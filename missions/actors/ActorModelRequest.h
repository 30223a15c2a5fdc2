#pragma once

// A mission actor's hold on its streamed model: the spooler request of one model of one kind at a
// place, released and made again when the model or the place changes.
#include <cstdint>

class ActorModelRequest
{
public:
    explicit ActorModelRequest(int32_t kind) : m_kind(kind) {}
    ~ActorModelRequest() { Release(); }
    ActorModelRequest(const ActorModelRequest&) = delete;
    ActorModelRequest& operator=(const ActorModelRequest&) = delete;

    void SetPlace(float x, float z)
    {
        m_x = x;
        m_z = z;
    }
    /// Asks the spooler for the model at the place; nothing when it is held already.
    void Request(uint16_t model);
    void Release();
    /// Moves a held request to the new place (release, then request again).
    void MoveTo(float x, float z);
    /// Changes the model of a held request.
    void ChangeModel(uint16_t model);
    /// The spooler's stored request position of a mission, when it has one.
    static bool MissionRequestPlace(int32_t missionId, float& x, float& z);

    bool IsHeld() const { return m_held; }
    uint16_t GetModel() const { return m_model; }
    float GetX() const { return m_x; }
    float GetZ() const { return m_z; }
    /// The model is loaded at the spooler.
    bool IsLoaded() const;

private:
    int32_t m_kind;
    uint16_t m_model = 0;
    float m_x = 0.0f;
    float m_z = 0.0f;
    bool m_held = false;
};
